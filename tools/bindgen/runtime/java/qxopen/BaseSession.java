package qxopen;

public class BaseSession extends TaggedObject
{
    public static final class LibraryUnloadOption
    {
        public static final int IMMEDIATELY = 0;
        public static final int AT_TERMINATION = 1;
        public static final int EXPLICITLY = 2;
    }
}
