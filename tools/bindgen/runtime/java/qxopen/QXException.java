package qxopen;

public class QXException extends Exception
{
    public QXException() {}

    public QXException(String message) { super(message); }

    public void assertErrorCode(int code) {}

    // A call that failed when recorded succeeds here (a stub fails no
    // call): the journal's catch block takes this exception.
    public static void throwUnexpectedSuccess() throws QXException { throw new QXException(); }

    // The exception a journal's own checks throw (the history-mode check).
    public static QXException create(String message) { return new QXException(message); }
}
