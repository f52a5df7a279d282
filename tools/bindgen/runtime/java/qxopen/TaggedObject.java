package qxopen;

public class TaggedObject
{
    // An object that existed before the journal, found by its sid in this
    // object (see Stub.find).
    public TaggedObject find(String sid) throws QXException { return Stub.find(this, sid); }
    public TaggedObject findObject(String sid) throws QXException { return Stub.find(this, sid); }
    // The test log of an autotest journal is the host's: nothing is logged.
    public void printTestData(String name) {}
}
