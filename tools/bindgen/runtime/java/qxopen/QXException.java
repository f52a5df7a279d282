package qxopen;

public class QXException extends Exception
{
    public void assertErrorCode(int code) {}

    // A call that failed when recorded succeeds here (a stub fails no
    // call): the journal's catch block takes this exception.
    public static void throwUnexpectedSuccess() throws QXException { throw new QXException(); }
}
