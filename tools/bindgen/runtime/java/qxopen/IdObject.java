// A value of an id class. The journal writes one as a call of its creator
// (Stub.Made), which makes the value its inputs name: the same inputs the
// same value. A value the stubs answer otherwise is a value of its own.
package qxopen;

public class IdObject
{
    public int id;
    // The creator and its inputs, as logged; null for a value of its own.
    public String key;
}
