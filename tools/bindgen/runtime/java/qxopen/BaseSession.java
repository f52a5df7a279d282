// What a journal calls on its session besides the described members: the
// undo marks, test output and log file of an autotest journal. They are the
// library's own statements, not calls the host made, so they log nothing.
package qxopen;

public class BaseSession extends TaggedObject
{
    public static final class LibraryUnloadOption
    {
        public static final int IMMEDIATELY = 0;
        public static final int AT_TERMINATION = 1;
        public static final int EXPLICITLY = 2;
    }

    public enum MarkVisibility { INVISIBLE, VISIBLE }

    private final StubLogFile logFile = new StubLogFile();
    private int marks = 0;

    public int setUndoMark(MarkVisibility visibility, String name) { return ++marks; }
    public void undoToMark(int mark, String name) {}
    public void deleteUndoMark(int mark, String name) {}
    public void setTestOutput(String name, int version) {}
    public void closeTestOutput() {}
    public void compareTestOutput(String masterLog, String newLog) {}
    public StubLogFile logFile() { return logFile; }
}
