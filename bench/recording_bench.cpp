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
// Each result is printed as a ratio to its baseline, both from this run,
// next to its goal. Times are CPU time, the best of a few runs, so that a
// busy machine does not blur them.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "basalt/om.hpp"
#include "basalt/testing.h"
#include "bindings/wj_iomname_kel.hpp"
#include "kelcore/call.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/marshal.hpp"
#include "kelcore/module.h"
#include "kelcore/registry.hpp"

namespace {

constexpr int kRepetitions = 3;
constexpr double kMinSeconds = 0.2;

std::string TempPath(const std::string &name) {
    return std::string("/tmp/kel_bench_") + std::to_string(getpid()) + "_" + name;
}

// A journal a recorded call is measured in.
struct JournalKind {
    const char *name;
    const char *label;
    KEL_journal_language_t language;
    KEL_file_format_t format;
};

const JournalKind kVbUtf16{"vb_utf16", "Visual Basic, UTF-16", KEL_LANGUAGE_VB,
                           KEL_FILE_FORMAT_UTF16LE};
const JournalKind kCsUtf8{"cs_utf8", "C#, UTF-8", KEL_LANGUAGE_CS, KEL_FILE_FORMAT_UTF8};
const JournalKind kCppAscii{"cpp_ascii", "C++, ASCII", KEL_LANGUAGE_CPP, KEL_FILE_FORMAT_ASCII};
const JournalKind *const kJournalKinds[] = {&kVbUtf16, &kCsUtf8, &kCppAscii};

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

// ---- 1. guarded entry, not recording ----

void BM_IndirectImplementation(benchmark::State &state) {
    const Subjects s = MakeSubjects();
    int (*implementation)(unsigned, unsigned, bool *) = WJX_OM_compare_with;
    bool same = false;
    for (auto _ : state) {
        // The pointer may have changed for all the compiler knows: a real
        // indirect call every time, nothing inlined.
        benchmark::DoNotOptimize(implementation);
        benchmark::DoNotOptimize(implementation(s.a, s.b, &same));
        benchmark::DoNotOptimize(same);
    }
}

void BM_GuardedEntryNotRecording(benchmark::State &state) {
    const Subjects s = MakeSubjects();
    bool same = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(XWJ_OM_compare_with(s.a, s.b, &same));
        benchmark::DoNotOptimize(same);
    }
}

// ---- 2 and 4. recording ----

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

void BM_WriteAndFlushStatement(benchmark::State &state, const JournalKind *kind) {
    const std::string path = TempPath(std::string(kind->name) + "_floor");
    const std::string &bytes = StatementBytes(*kind);
    if (bytes.empty()) {
        state.SkipWithError("the recorder wrote no statement to compare with");
        return;
    }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    for (auto _ : state) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fflush(file);
    }
    std::fclose(file);
    std::remove(path.c_str());
}

void BM_GuardedEntryRecording(benchmark::State &state, const JournalKind *kind) {
    const Subjects s = MakeSubjects();
    Recording recording(*kind, kind->name);
    HandOverSubjects();
    const long before = FileSize(recording.Path());
    bool same = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(XWJ_OM_compare_with(s.a, s.b, &same));
        benchmark::DoNotOptimize(same);
    }
    // What the calls wrote, read before the journal closes and goes: every
    // call's statement is in the file when the call returns.
    const double written = static_cast<double>(FileSize(recording.Path()) - before);
    state.counters["journal_bytes_per_call"] =
        benchmark::Counter(written, benchmark::Counter::kAvgIterations);
    if (written < static_cast<double>(state.iterations()) * 2.0)
        state.SkipWithError("the recorded calls wrote no statements");
}

// ---- 3. a long session ----

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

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

void BM_LongSession(benchmark::State &state) {
    std::vector<unsigned> tags = MakeObjects(kObjects);
    double start_ns = 1e300, end_ns = 1e300, heap_named = 0, heap_end = 0;
    const long rss_before = PeakRssKb();
    long rss_after = 0;
    for (auto _ : state) {
        Recording recording(kVbUtf16, "session");
        HandOver(tags);
        bool same = false;
        double part = ThreadCpuNs();
        for (int i = 0; i < kCalls; ++i) {
            XWJ_OM_compare_with(tags[i % kObjects], tags[(i + 7) % kObjects], &same);
            const bool in_start = i < kWindow, in_end = i >= kCalls - kWindow;
            if ((in_start || in_end) && (i + 1) % kPart == 0) {
                const double now = ThreadCpuNs();
                double &best = in_start ? start_ns : end_ns;
                best = std::min(best, (now - part) / kPart);
                part = now;
            }
            // Every object has been named by now: from here on the heap
            // should follow the live objects only.
            if (i == kObjects - 1)
                heap_named = HeapInUse();
            if (i == kCalls - kWindow - 1)
                part = ThreadCpuNs();
        }
        heap_end = HeapInUse();
        rss_after = PeakRssKb();
    }
    state.counters["start_ns_per_call"] = start_ns;
    state.counters["end_ns_per_call"] = end_ns;
    state.counters["peak_growth_kb"] = static_cast<double>(rss_after - rss_before);
    state.counters["heap_growth_bytes"] = heap_end - heap_named;
}

// Keeps the best CPU time per iteration (ns) of every repeated benchmark and
// the counters of the long session.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                m_ns[run.run_name.function_name] = run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Iteration)
                for (const auto &counter : run.counters)
                    m_counters[counter.first] = counter.second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintFigures() const {
        std::printf("\nFigures (CPU time per call, best of %d runs; each baseline measured in "
                    "this run):\n",
                    kRepetitions);
        Ratio("1. guarded entry, not recording / indirect call of the implementation",
              "BM_GuardedEntryNotRecording", "BM_IndirectImplementation", 50);
        std::printf("     (a generated wrapper makes seven library entries per call; the goal "
                    "guards that protocol against regressions)\n");
        RecordedRatio("2.", kVbUtf16);
        LongSession();
        RecordedRatio("4.", kCsUtf8);
        RecordedRatio("  ", kCppAscii);
        std::printf("  peak resident memory at the end: %ld KiB\n", PeakRssKb());
        std::printf("\nThe floors: the bytes the recorder writes for one such call, written "
                    "and flushed per call:\n");
        for (const JournalKind *kind : kJournalKinds)
            PrintStatement(*kind);
    }

private:
    static const char *Verdict(bool met) { return met ? "met" : "not met"; }

    void Ratio(const std::string &what, const std::string &subject, const std::string &baseline,
               double goal) const {
        auto s = m_ns.find(subject), b = m_ns.find(baseline);
        if (s == m_ns.end() || b == m_ns.end() || b->second <= 0) {
            std::printf("  %s: not measured; goal at most %.0f: not met\n", what.c_str(), goal);
            return;
        }
        const double ratio = s->second / b->second;
        std::printf("  %s: %.2f (%.1f ns / %.1f ns); goal at most %.0f: %s\n", what.c_str(),
                    ratio, s->second, b->second, goal, Verdict(ratio <= goal));
    }

    void RecordedRatio(const char *number, const JournalKind &kind) const {
        Ratio(std::string(number) + " recorded call, " + kind.label +
                  " / its statement written with one write and one flush",
              std::string("BM_GuardedEntryRecording/") + kind.name,
              std::string("BM_WriteAndFlushStatement/") + kind.name, 2);
    }

    void LongSession() const {
        const double start = Counter("start_ns_per_call"), end = Counter("end_ns_per_call");
        if (start <= 0) {
            std::printf("  3. long session: not measured\n");
            return;
        }
        std::printf("  3. long session, %d calls on %d objects: time per call at the end / at "
                    "the start (the last and first %d calls, their cheapest %d in %d "
                    "sessions): %.2f (%.0f ns / %.0f ns); goal at most 1.2: %s\n",
                    kCalls, kObjects, kWindow, kPart, kSessions, end / start, end, start,
                    Verdict(end / start <= 1.2));
        const int later_calls = kCalls - kObjects;
        const double per_call = Counter("heap_growth_bytes") / later_calls;
        std::printf("     heap growth over the %d calls after every object was named: %.0f "
                    "bytes (%.2f per call); goal: memory follows the live objects, not the "
                    "calls (under 1 byte per call): %s\n",
                    later_calls, Counter("heap_growth_bytes"), per_call,
                    Verdict(per_call < 1.0));
        std::printf("     peak memory growth of the session: %.0f KiB\n",
                    Counter("peak_growth_kb"));
    }

    static void PrintStatement(const JournalKind &kind) {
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

    double Counter(const char *name) const {
        auto it = m_counters.find(name);
        return it == m_counters.end() ? 0 : it->second;
    }

    std::map<std::string, double> m_ns;
    std::map<std::string, double> m_counters;
};

void RegisterBenchmarks() {
    auto repeated = [](benchmark::internal::Benchmark *b) {
        b->Repetitions(kRepetitions)
            ->MinTime(kMinSeconds)
            ->ComputeStatistics("min",
                                [](const std::vector<double> &v) {
                                    return *std::min_element(v.begin(), v.end());
                                })
            ->DisplayAggregatesOnly(true);
    };
    repeated(benchmark::RegisterBenchmark("BM_IndirectImplementation", BM_IndirectImplementation));
    repeated(
        benchmark::RegisterBenchmark("BM_GuardedEntryNotRecording", BM_GuardedEntryNotRecording));
    for (const JournalKind *kind : kJournalKinds) {
        repeated(benchmark::RegisterBenchmark(
            (std::string("BM_WriteAndFlushStatement/") + kind->name).c_str(),
            BM_WriteAndFlushStatement, kind));
        repeated(benchmark::RegisterBenchmark(
            (std::string("BM_GuardedEntryRecording/") + kind->name).c_str(),
            BM_GuardedEntryRecording, kind));
    }
    benchmark::RegisterBenchmark("BM_LongSession", BM_LongSession)
        ->Iterations(kSessions)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    // The host starts the library before anything is recorded.
    KELCORE_init_zyytun();
    RegisterBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintFigures();
    benchmark::Shutdown();
    return 0;
}
