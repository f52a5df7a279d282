package qxopen;

import java.util.function.Supplier;

public class IdCollection<T extends IdObject>
{
    private final Supplier<T> make;

    public IdCollection(Supplier<T> make) { this.make = make; }

    public T find(int id)
    {
        T found = make.get();
        found.id = id;
        return found;
    }
}
