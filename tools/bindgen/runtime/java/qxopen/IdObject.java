// Objects of id classes: an int the journal finds through a collection.
package qxopen;

public class IdObject
{
    public int id;
}
