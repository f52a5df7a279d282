// The session's log file, which a journal recorded with autotest on
// includes: the stub runtime has it.
#include <QXOpen/stub_runtime.hxx>
