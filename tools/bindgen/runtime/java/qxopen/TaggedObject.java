package qxopen;

public class TaggedObject
{
}
