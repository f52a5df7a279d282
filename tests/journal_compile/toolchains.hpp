// The real compilers a journal is proved with: javac and java, Mono's mcs
// and mono (also for Visual Basic, read into C#), g++. Each compiles the
// stubs of the bound classes once, then compiles and runs journals against
// them. A compiler that is missing is a
// failure that names the command installing it.
#ifndef KELCORE_TESTS_JOURNAL_COMPILE_TOOLCHAINS_HPP
#define KELCORE_TESTS_JOURNAL_COMPILE_TOOLCHAINS_HPP

#include <memory>
#include <string>

#include "kelcore/journal_file.h"
#include "kelcore/language.h"

struct JournalRun {
    bool ok = false;
    std::string log;     // what the stubs logged, when ok
    std::string failure; // the failing command and what it said, when not
};

class Toolchain {
public:
    virtual ~Toolchain() = default;
    // Compiles the stubs into the folder; an empty answer when ready, else
    // what went wrong (a missing compiler names its install command).
    virtual std::string Prepare(const std::string &dir) = 0;
    // Compiles the journal (in its folder, with the stubs of Prepare) and
    // runs it.
    virtual JournalRun Run(const std::string &journal, KEL_file_format_t format) = 0;
};

// Visual Basic, which has no compiler here, is read into C# by the checker
// beside the stubs (vbcheck.py) and run against the C# stubs.
std::unique_ptr<Toolchain> MakeToolchain(KEL_journal_language_t language);

#endif
