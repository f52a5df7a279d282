// The session's log file: a journal recorded with autotest on writes its
// comments as lines of it. Nothing is logged.
package qxopen;

public class StubLogFile
{
    public void writeLine(String text) {}
}
