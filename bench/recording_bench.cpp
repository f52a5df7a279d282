// The recording road measured against what it cannot do without:
//  1. a bound call through its guarded entry while nothing records, against
//     a plain indirect call of its implementation (through a function
//     pointer the compiler cannot see through);
//  2. the same call while a Visual Basic journal in UTF-16 records, against
//     writing the bytes the recorder wrote for such a call (taken from a
//     journal it recorded) to a file with one write and one flush per
//     statement, the floor every recorder pays;
//  3. a session of 100,000 recorded calls on 10,000 objects: the time per
//     call at its start and at its end, and the heap it keeps;
//  4. as 2 for a C# journal in UTF-8 and a C++ journal in ASCII.
// Each subject and its baseline run in alternating short batches on one
// CPU, so that both see the same CPU speed, and each result is printed as
// the ratio of their low percentiles next to its goal, with the baseline's
// own time, which shows a run on a slow CPU for what it is.
//
// Before the times, the instructions per call of the same subjects (and of
// a Java journal in UTF-8), counted by callgrind when valgrind is present:
// they do not move from run to run, and a change is judged by them.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "basalt/om.hpp"
#include "basalt/testing.h"
#include "bindings/wj_iomname_kel.hpp"
#include "instruction_counts.hpp"
#include "interleaved_timing.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/marshal.hpp"
#include "kelcore/module.h"
#include "kelcore/registry.hpp"

namespace {

using kel_bench::Batch;

// The argument that runs the counting mode (under callgrind).
const char kCountingMode[] = "--count-instructions";

std::string TempPath(const std::string &name) {
    return std::string("/tmp/kel_bench_") + std::to_string(getpid()) + "_" + name;
}

// A journal a recorded call is measured in.
struct JournalKind {
    const char *name;
    const char *label;
    KEL_journal_language_t language;
    KEL_file_format_t format;
    // The most instructions per call the recorder may spend above its floor:
    // about half of what it took before the recorded call was cut down
    // (6,569 for Visual Basic in UTF-16, 6,005 for C#, 6,485 for Java, 6,010
    // for C++): 3,500 for Visual Basic, the others in proportion.
    double own_work_goal;
};

const JournalKind kVbUtf16{"vb_utf16", "Visual Basic, UTF-16", KEL_LANGUAGE_VB,
                           KEL_FILE_FORMAT_UTF16LE, 3500};
const JournalKind kCsUtf8{"cs_utf8", "C#, UTF-8", KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8, 3200};
const JournalKind kJavaUtf8{"java_utf8", "Java, UTF-8", KEL_LANGUAGE_JAVA, KEL_FILE_FORMAT_UTF8,
                            3450};
const JournalKind kCppAscii{"cpp_ascii", "C++, ASCII", KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII,
                            3200};
// Those whose recorded call is timed against its floor.
const JournalKind *const kTimedKinds[] = {&kVbUtf16, &kCsUtf8, &kCppAscii};
// Those whose recorded call is counted.
const JournalKind *const kCountedKinds[] = {&kVbUtf16, &kCsUtf8, &kJavaUtf8, &kCppAscii};

// Objects a call can name: the journal knows them from one earlier call of
// the host that handed them all over as an array, so each recorded call
// names its objects by their array elements.
std::vector<unsigned> MakeObjects(int n) {
    std::vector<unsigned> tags;
    for (int i = 0; i < n; ++i)
        tags.push_back(OM_ask_object_tag(basalt_test::MakeSidObject("IOMName")));
    return tags;
}

void HandOver(std::vector<unsigned> &tags) {
    static KEL_type_class_s *const host = KEL_create_class("BenchHost", "TaggedObject");
    int count = static_cast<int>(tags.size());
    unsigned *values = tags.data();
    KEL_start_static_call(host, "GetObjects", nullptr);
    KEL_result_tag_array(KEL_lookup_or_create_class("IOMName"), &count, &values, "objects",
                         KEL_PARAMETER_NAME_ELEMENTS_BY_PLACE);
    KEL_end_of_arguments();
    KEL_end_call(0);
}

// Two objects for the calls of 1, 2 and 4.
struct Subjects {
    unsigned a;
    unsigned b;
};

Subjects MakeSubjects() {
    static const std::vector<unsigned> tags = MakeObjects(2);
    return Subjects{tags[0], tags[1]};
}

void HandOverSubjects() {
    const Subjects s = MakeSubjects();
    std::vector<unsigned> tags{s.a, s.b};
    HandOver(tags);
}

std::string ReadFile(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (file == nullptr)
        return bytes;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

long FileSize(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

class Recording {
public:
    Recording(const JournalKind &kind, const std::string &name) : m_path(TempPath(name)) {
        // The language first: a C++ back-end accepts no format but ASCII.
        KEL_set_journal_language(kind.language);
        KEL_set_file_format(kind.format);
        KEL_set_journal_file(m_path.c_str());
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    }
    ~Recording() {
        KEL_set_journal_state(Orv::Kel::JournalState());
        std::remove(m_path.c_str());
    }
    const std::string &Path() const { return m_path; }
    // Closes the journal; its bytes.
    std::string Finish() {
        KEL_set_journal_state(Orv::Kel::JournalState());
        return ReadFile(m_path);
    }
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

private:
    std::string m_path;
};

// A closed journal of the given number of calls.
std::string JournalOfCalls(const JournalKind &kind, int calls) {
    const Subjects s = MakeSubjects();
    Recording recording(kind, std::string(kind.name) + "_sample");
    HandOverSubjects();
    bool same = false;
    for (int i = 0; i < calls; ++i)
        XWJ_OM_compare_with(s.a, s.b, &same);
    return recording.Finish();
}

// The bytes the recorder writes for one such call once it is under way (the
// second call of a journal): the journals of one and of two calls share all
// that comes before the second statement, and differ by its length.
const std::string &StatementBytes(const JournalKind &kind) {
    static std::map<std::string, std::string> cache;
    auto found = cache.find(kind.name);
    if (found != cache.end())
        return found->second;
    const std::string one = JournalOfCalls(kind, 1), two = JournalOfCalls(kind, 2);
    std::size_t common = 0;
    while (common < one.size() && common < two.size() && one[common] == two[common])
        ++common;
    // From the start of the line the two journals part on, so that the
    // bytes shown read as the statement.
    const std::size_t unit = kind.format == KEL_FILE_FORMAT_UTF16LE ? 2 : 1;
    common -= common % unit;
    while (common >= unit && two[common - unit] != '\n')
        common -= unit;
    std::string bytes;
    if (two.size() > one.size())
        bytes = two.substr(common, two.size() - one.size());
    return cache[kind.name] = bytes;
}

// ---- the subjects, each a batch of calls ----

// 1: the implementation called through a pointer the compiler cannot see
// through, and the guarded entry while nothing records.
void IndirectImplementation(long count) {
    const Subjects s = MakeSubjects();
    int (*implementation)(unsigned, unsigned, bool *) = WJX_OM_compare_with;
    bool same = false;
    for (long i = 0; i < count; ++i) {
        // The pointer may have changed for all the compiler knows: a real
        // indirect call every time, nothing inlined.
        benchmark::DoNotOptimize(implementation);
        benchmark::DoNotOptimize(implementation(s.a, s.b, &same));
        benchmark::DoNotOptimize(same);
    }
}

void GuardedEntry(long count) {
    const Subjects s = MakeSubjects();
    bool same = false;
    for (long i = 0; i < count; ++i) {
        benchmark::DoNotOptimize(XWJ_OM_compare_with(s.a, s.b, &same));
        benchmark::DoNotOptimize(same);
    }
}

// 2 and 4: a statement's bytes written with one write and one flush per
// call, to a file open for the object's life.
class Floor {
public:
    explicit Floor(const JournalKind &kind)
        : m_path(TempPath(std::string(kind.name) + "_floor")), m_bytes(StatementBytes(kind)),
          m_file(std::fopen(m_path.c_str(), "wb")) {}
    ~Floor() {
        if (m_file != nullptr)
            std::fclose(m_file);
        std::remove(m_path.c_str());
    }
    Floor(const Floor &) = delete;
    Floor &operator=(const Floor &) = delete;
    bool Usable() const { return m_file != nullptr && !m_bytes.empty(); }
    void Write(long count) {
        for (long i = 0; i < count; ++i) {
            std::fwrite(m_bytes.data(), 1, m_bytes.size(), m_file);
            std::fflush(m_file);
        }
    }

private:
    std::string m_path;
    const std::string &m_bytes;
    std::FILE *m_file;
};

// The recorded call, while the journal of the kind records (the journal
// has been handed the subjects).
void RecordedCalls(long count) {
    GuardedEntry(count);
}

// ---- 3. a long session ----

double HeapInUse() {
    return static_cast<double>(mallinfo2().uordblks);
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

constexpr int kObjects = 10000;
constexpr int kCalls = 100000;
constexpr int kWindow = 2000;
// A window is timed in parts and its cheapest part, over a few sessions,
// counts, so that another process taking the processor for a moment does
// not read as a slower call.
constexpr int kSessions = 3;
constexpr int kParts = 4;
constexpr int kPart = kWindow / kParts;

// A fixed piece of work timed right after each part: the part is judged by
// its time over this one's, so that a CPU that changed its speed between
// the start and the end of a session (it may, within seconds) does not read
// as a slower call.
constexpr long kCalibrationCalls = 20000;

struct SessionFigures {
    double start_ns = 1e300;
    double end_ns = 1e300;
    // The growth of each session: its cheapest part at the end over its
    // cheapest part at the start, each over the cheapest of the fixed work
    // timed in its window. The figure is their median.
    std::vector<double> growth;
    double heap_growth = 0;
    long peak_growth_kb = 0;
};

SessionFigures LongSession() {
    std::vector<unsigned> tags = MakeObjects(kObjects);
    SessionFigures figures;
    double heap_named = 0, heap_end = 0;
    const long rss_before = PeakRssKb();
    for (int session = 0; session < kSessions; ++session) {
        // The cheapest part and the cheapest fixed work of each window.
        double part_ns[2] = {1e300, 1e300}, calibration_ns[2] = {1e300, 1e300};
        Recording recording(kVbUtf16, "session");
        HandOver(tags);
        bool same = false;
        double part = ThreadCpuNs();
        for (int i = 0; i < kCalls; ++i) {
            XWJ_OM_compare_with(tags[i % kObjects], tags[(i + 7) % kObjects], &same);
            const bool in_start = i < kWindow, in_end = i >= kCalls - kWindow;
            if ((in_start || in_end) && (i + 1) % kPart == 0) {
                const double now = ThreadCpuNs();
                IndirectImplementation(kCalibrationCalls);
                const double calibration = ThreadCpuNs() - now;
                const double per_call = (now - part) / kPart;
                double &best = in_start ? figures.start_ns : figures.end_ns;
                best = std::min(best, per_call);
                const int window = in_start ? 0 : 1;
                part_ns[window] = std::min(part_ns[window], per_call);
                calibration_ns[window] = std::min(calibration_ns[window], calibration);
                part = ThreadCpuNs();
            }
            // Every object has been named by now: from here on the heap
            // should follow the live objects only.
            if (i == kObjects - 1)
                heap_named = HeapInUse();
            if (i == kCalls - kWindow - 1)
                part = ThreadCpuNs();
        }
        heap_end = HeapInUse();
        figures.growth.push_back((part_ns[1] / calibration_ns[1]) /
                                 (part_ns[0] / calibration_ns[0]));
    }
    std::sort(figures.growth.begin(), figures.growth.end());
    figures.heap_growth = heap_end - heap_named;
    figures.peak_growth_kb = PeakRssKb() - rss_before;
    return figures;
}

// ---- printing ----

const char *Verdict(bool met) {
    return met ? "met" : "not met";
}

// A count with thousands separated by commas.
std::string Grouped(double value) {
    std::string digits = std::to_string(static_cast<long long>(value + (value < 0 ? -0.5 : 0.5)));
    const std::size_t first = digits[0] == '-' ? 1 : 0;
    for (std::size_t i = digits.size(); i > first + 3; i -= 3)
        digits.insert(i - 3, ",");
    return digits;
}

void PrintRatio(const std::string &what, const kel_bench::PairTiming &timing, double goal) {
    if (timing.baseline_ns <= 0) {
        std::printf("  %s: not measured; goal at most %.0f: not met\n", what.c_str(), goal);
        return;
    }
    const double ratio = timing.subject_ns / timing.baseline_ns;
    std::printf("  %s: %.2f (%.1f ns / %.1f ns); goal at most %.0f: %s\n", what.c_str(), ratio,
                timing.subject_ns, timing.baseline_ns, goal, Verdict(ratio <= goal));
}

void PrintStatement(const JournalKind &kind) {
    const std::string &bytes = StatementBytes(kind);
    const bool utf16 = kind.format == KEL_FILE_FORMAT_UTF16LE;
    std::printf("  %s, %zu bytes:\n", kind.label, bytes.size());
    std::string line = "    ";
    for (std::size_t i = 0; i < bytes.size(); i += utf16 ? 2 : 1) {
        const char c = bytes[i]; // the ASCII text of the statement
        if (c == '\r')
            continue;
        if (c == '\n') {
            std::printf("%s\n", line.c_str());
            line = "    ";
        } else {
            line += c;
        }
    }
    if (line != "    ")
        std::printf("%s\n", line.c_str());
}

// ---- instruction counts ----

const char kGuardedLabel[] = "guarded entry";
const char kIndirectLabel[] = "indirect call";

std::string RecordedLabel(const JournalKind &kind) {
    return std::string("recorded ") + kind.name;
}
std::string FloorLabel(const JournalKind &kind) {
    return std::string("floor ") + kind.name;
}

// The counting mode, run under callgrind.
void CountInstructions() {
    kel_bench::CountRuns(kIndirectLabel, IndirectImplementation);
    kel_bench::CountRuns(kGuardedLabel, GuardedEntry);
    for (const JournalKind *kind : kCountedKinds) {
        Floor floor(*kind);
        if (floor.Usable())
            kel_bench::CountRuns(FloorLabel(*kind), [&](long count) { floor.Write(count); });
        Recording recording(*kind, kind->name);
        HandOverSubjects();
        kel_bench::CountRuns(RecordedLabel(*kind), RecordedCalls);
    }
}

void PrintInstructionCounts() {
    std::printf("Instructions per call (callgrind; the difference of a run of %ld calls and one "
                "of %ld, after %ld calls of warm-up):\n",
                kel_bench::kLongRunCalls, kel_bench::kShortRunCalls, kel_bench::kWarmUpCalls);
    const kel_bench::InstructionCounts counts = kel_bench::RunUnderCallgrind({kCountingMode});
    if (!counts.missing.empty()) {
        std::printf("  not counted: %s\n", counts.missing.c_str());
        return;
    }
    auto count_of = [&](const std::string &label) {
        auto found = counts.per_call.find(label);
        return found == counts.per_call.end() ? -1.0 : found->second;
    };
    std::printf("  guarded entry, not recording: %s (an indirect call of the implementation: "
                "%s)\n",
                Grouped(count_of(kGuardedLabel)).c_str(),
                Grouped(count_of(kIndirectLabel)).c_str());
    for (const JournalKind *kind : kCountedKinds) {
        const double recorded = count_of(RecordedLabel(*kind)), floor = count_of(FloorLabel(*kind));
        if (recorded < 0 || floor < 0) {
            std::printf("  recorded call, %s: not counted\n", kind->label);
            continue;
        }
        const double own = recorded - floor;
        std::printf("  recorded call, %s: %s; its floor (write and flush) %s; own work %s",
                    kind->label, Grouped(recorded).c_str(), Grouped(floor).c_str(),
                    Grouped(own).c_str());
        if (kind->own_work_goal > 0)
            std::printf("; goal at most %s: %s", Grouped(kind->own_work_goal).c_str(),
                        Verdict(own <= kind->own_work_goal));
        std::printf("\n");
    }
}

// ---- the figures ----

void PrintFigures() {
    std::printf("\nFigures (time per call, the 10th percentile of %d batches of each, subject and "
                "baseline in turns on one CPU):\n",
                kel_bench::kRounds);
    const kel_bench::PairTiming entry =
        kel_bench::TimeInterleaved(GuardedEntry, IndirectImplementation);
    PrintRatio("1. guarded entry, not recording / indirect call of the implementation", entry, 50);
    std::printf("     (a generated wrapper makes seven library entries per call; the goal "
                "guards that protocol against regressions)\n");
    std::fflush(stdout);

    auto recorded = [](const char *number, const JournalKind &kind) {
        Floor floor(kind);
        if (!floor.Usable()) {
            std::printf("  %s recorded call, %s: the recorder wrote no statement to compare "
                        "with: not met\n",
                        number, kind.label);
            return;
        }
        Recording recording(kind, kind.name);
        HandOverSubjects();
        const long before = FileSize(recording.Path());
        const kel_bench::PairTiming timing =
            kel_bench::TimeInterleaved(RecordedCalls, [&](long count) { floor.Write(count); });
        // Every call's statement is in the file when the call returns.
        if (FileSize(recording.Path()) - before < 2 * timing.rounds) {
            std::printf("  %s recorded call, %s: the recorded calls wrote no statements: not "
                        "met\n",
                        number, kind.label);
            return;
        }
        PrintRatio(std::string(number) + " recorded call, " + kind.label +
                       " / its statement written with one write and one flush",
                   timing, 2);
        std::fflush(stdout);
    };
    recorded("2.", kVbUtf16);

    const SessionFigures session = LongSession();
    const double growth = session.growth[session.growth.size() / 2];
    std::printf("  3. long session, %d calls on %d objects: time per call at the end / at the "
                "start (the last and first %d calls, each window's cheapest %d against the "
                "cheapest of a fixed piece of work timed after each part; the median of %d "
                "sessions): %.2f (%.0f ns / %.0f ns); goal at most 1.2: %s\n",
                kCalls, kObjects, kWindow, kPart, kSessions, growth, session.end_ns,
                session.start_ns, Verdict(growth <= 1.2));
    const int later_calls = kCalls - kObjects;
    const double per_call = session.heap_growth / later_calls;
    std::printf("     heap growth over the %d calls after every object was named: %.0f bytes "
                "(%.2f per call); goal: memory follows the live objects, not the calls (under 1 "
                "byte per call): %s\n",
                later_calls, session.heap_growth, per_call, Verdict(per_call < 1.0));
    std::printf("     peak memory growth of the sessions: %ld KiB\n", session.peak_growth_kb);

    recorded("4.", kCsUtf8);
    recorded("  ", kCppAscii);
    std::printf("  peak resident memory at the end: %ld KiB\n", PeakRssKb());
    std::printf("\nThe floors: the bytes the recorder writes for one such call, written and "
                "flushed per call:\n");
    for (const JournalKind *kind : kCountedKinds)
        PrintStatement(*kind);
}

} // namespace

int main(int argc, char **argv) {
    // The host starts the library before anything is recorded.
    KELCORE_init_zyytun();
    if (argc > 1 && std::strcmp(argv[1], kCountingMode) == 0) {
        CountInstructions();
        return 0;
    }
    const int cpu = kel_bench::PinToCurrentCpu();
    if (cpu >= 0)
        std::printf("Pinned to CPU %d.\n", cpu);
    else
        std::printf("Not pinned to one CPU: the figures may mix two CPU speeds.\n");
    PrintInstructionCounts();
    std::fflush(stdout);
    PrintFigures();
    return 0;
}
