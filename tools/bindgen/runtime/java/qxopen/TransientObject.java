package qxopen;

public class TransientObject
{
    public void printTestData(String name) {}
}
