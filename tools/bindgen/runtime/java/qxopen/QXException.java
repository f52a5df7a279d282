package qxopen;

public class QXException extends Exception
{
    public void assertErrorCode(int code) {}
}
