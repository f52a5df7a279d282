// The sessions a journal starts from, one object per class.
package qxopen;

public final class SessionFactory
{
    private SessionFactory() {}

    public static Object get(String name)
    {
        try
        {
            return Stub.singleton(Class.forName("qxopen." + name));
        }
        catch (ReflectiveOperationException e)
        {
            throw new IllegalStateException("no session class " + name, e);
        }
    }
}
