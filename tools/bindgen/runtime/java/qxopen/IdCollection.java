package qxopen;

import java.util.function.Supplier;

public class IdCollection<T extends IdObject>
{
    private final Supplier<T> make;

    public IdCollection(Supplier<T> make) { this.make = make; }

    public T find(int id)
    {
        T found = Stub.Made(make.get(), getClass().getName() + ".find", Stub.Int(id));
        found.id = id;
        return found;
    }
}
