#include "toolchains.hpp"

#include "shell_text.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace {

bool Exists(const std::string &path) {
    return std::ifstream(path).good();
}

std::string Folder(const std::string &path) {
    return path.substr(0, path.rfind('/'));
}

std::string Stem(const std::string &path) {
    std::string name = path.substr(path.rfind('/') + 1);
    return name.substr(0, name.find('.'));
}

// Runs the command in the folder; true on exit status 0. out gets what it
// wrote to stdout, failure the command with its stderr and stdout.
bool Shell(const std::string &dir, const std::string &command, std::string &out,
           std::string &failure) {
    const std::string out_path = dir + "/.out", err_path = dir + "/.err";
    const std::string line = "cd " + Quote(dir) + " && " + command + " >" + Quote(out_path) +
                             " 2>" + Quote(err_path) + " </dev/null";
    const int status = std::system(line.c_str());
    out = ReadAll(out_path);
    if (status == 0)
        return true;
    failure = "`" + command + "` failed (status " +
              std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "):\n" +
              ReadAll(err_path) + out;
    return false;
}

// Runs a command that prepares the stubs: empty when it succeeds, else what failed.
std::string Prepared(const std::string &dir, const std::string &command) {
    std::string out, failure;
    return Shell(dir, command, out, failure) ? std::string() : failure;
}

// Compiles the journal in its folder and runs what the compiler made.
JournalRun CompileAndRun(const std::string &journal, const std::string &compile,
                         const std::string &run_command) {
    JournalRun run;
    const std::string dir = Folder(journal);
    std::string out;
    if (Shell(dir, compile, out, run.failure))
        run.ok = Shell(dir, run_command, run.log, run.failure);
    return run;
}

// Empty when every program is on the PATH, else the install command.
std::string Missing(std::initializer_list<const char *> programs, const char *packages) {
    for (const char *program : programs) {
        const std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
        if (std::system(probe.c_str()) != 0)
            return std::string(program) + " is not installed; install it with: apt-get install " +
                   packages + " (scripts/install-deps does)";
    }
    return std::string();
}

const std::string kStubs = KEL_JC_STUBS_DIR;
const std::string kRuntime = KEL_JC_RUNTIME_DIR;

// Small programs: the JVM starts faster without its optimising compiler.
const char *const kJvmFlags = "-XX:TieredStopAtLevel=1 -XX:+UseSerialGC";

class Java : public Toolchain {
public:
    std::string Prepare(const std::string &dir) override {
        std::string missing = Missing({"javac", "java"}, "default-jdk-headless");
        if (!missing.empty())
            return missing;
        m_classes = kStubs + "/java-classes";
        if (Exists(kStubs + "/java-classes.stamp"))
            return std::string();
        m_classes = dir + "/stub-classes";
        return Prepared(dir, "mkdir -p " + Quote(m_classes) +
                                 " && javac -nowarn -encoding UTF-8 -d " + Quote(m_classes) +
                                 " $(find " + Quote(kRuntime + "/java") + " " +
                                 Quote(kStubs + "/java") + " -name '*.java')");
    }

    JournalRun Run(const std::string &journal, KEL_file_format_t format) override {
        // An ASCII journal's comments keep the recorded text's bytes (UTF-8).
        const char *encoding =
            format == KEL_FILE_FORMAT_UTF16LE || format == KEL_FILE_FORMAT_UTF16BE ? "UTF-16"
                                                                                   : "UTF-8";
        return CompileAndRun(
            journal,
            std::string("javac -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -nowarn -encoding ") +
                encoding + " -cp " + Quote(m_classes) + " -d . " + Quote(journal),
            std::string("java ") + kJvmFlags + " -cp " + Quote(m_classes) + ":. " + Stem(journal));
    }

private:
    std::string m_classes;
};

class CSharp : public Toolchain {
public:
    std::string Prepare(const std::string &dir) override {
        std::string missing = Missing({"mcs", "mono"}, "mono-mcs mono-runtime");
        if (!missing.empty())
            return missing;
        m_dir = kStubs;
        if (Exists(kStubs + "/stubs.dll"))
            return std::string();
        m_dir = dir;
        return Prepared(dir, "mcs -nowarn:108,219,168 -target:library -out:stubs.dll " +
                                 Quote(kRuntime + "/cs/StubRuntime.cs") + " " +
                                 Quote(kStubs + "/cs/stubs.cs"));
    }

    JournalRun Run(const std::string &journal, KEL_file_format_t) override {
        const std::string exe = Stem(journal) + ".exe";
        return CompileAndRun(journal,
                             "mcs -nowarn:219,168 -r:" + Quote(m_dir + "/stubs.dll") +
                                 " -out:" + exe + " " + Quote(journal),
                             "MONO_PATH=" + Quote(m_dir) + " mono " + exe);
    }

protected:
    std::string m_dir;
};

// Visual Basic, which has no compiler here: the checker installed beside
// the stubs reads the journal's statements into C#, compiles them against
// the C# stubs at the journal's own lines and runs them.
class VisualBasic : public CSharp {
public:
    JournalRun Run(const std::string &journal, KEL_file_format_t) override {
        JournalRun run;
        run.ok = Shell(Folder(journal),
                       Quote(KEL_JC_PYTHON) + " " + Quote(KEL_JC_VBCHECK) + " --stubs " +
                           Quote(m_dir + "/stubs.dll") + " " + Quote(journal),
                       run.log, run.failure);
        return run;
    }
};

class Cpp : public Toolchain {
public:
    std::string Prepare(const std::string &dir) override {
        std::string missing = Missing({"g++"}, "g++");
        if (!missing.empty())
            return missing;
        m_main = dir + "/stub_main.o";
        return Prepared(dir, "g++ -c -o " + Quote(m_main) + " " +
                                 Quote(kRuntime + "/cpp/stub_main.cpp"));
    }

    // Trigraphs are read as a compiler before C++17 reads them, so a
    // literal that holds "??/" must be written so that it survives them.
    // A journal recorded with autotest on has a main of its own, which
    // calls ytusr; any other is run by stub_main.
    JournalRun Run(const std::string &journal, KEL_file_format_t) override {
        const std::string exe = Stem(journal) + ".bin";
        const bool own_main = ReadAll(journal).find("\nextern int main(") != std::string::npos;
        return CompileAndRun(journal,
                             "g++ -std=c++17 -trigraphs -w -I " + Quote(kRuntime + "/cpp") +
                                 " -I " + Quote(kStubs + "/cpp") + " -o " + exe + " " +
                                 Quote(journal) + (own_main ? "" : " " + Quote(m_main)),
                             "./" + exe);
    }

private:
    std::string m_main;
};

} // namespace

std::unique_ptr<Toolchain> MakeToolchain(KEL_journal_language_t language) {
    switch (language) {
    case KEL_LANGUAGE_JAVA:
        return std::make_unique<Java>();
    case KEL_LANGUAGE_CS:
        return std::make_unique<CSharp>();
    case KEL_LANGUAGE_CPP:
        return std::make_unique<Cpp>();
    default:
        return std::make_unique<VisualBasic>();
    }
}
