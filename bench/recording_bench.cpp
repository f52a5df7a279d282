// The recording road measured against what it cannot do without:
//  1. a bound call through its guarded entry while nothing records, against
//     calling its implementation directly;
//  2. the same call while a Visual Basic journal in UTF-16 records, against
//     writing the bytes the recorder wrote for such a call (taken from a
//     journal it recorded) to a file with one write and one flush per
//     statement, the floor every recorder pays;
//  3. a session of 100,000 recorded calls on 10,000 objects: the time per
//     call at its start and at its end, and the memory it took.
// Each result is printed as a ratio to its baseline, both from this run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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

std::string TempPath(const char *name) {
    return std::string("/tmp/kel_bench_") + std::to_string(getpid()) + "_" + name;
}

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

// Two objects for the calls of 1 and 2.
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

class Recording {
public:
    explicit Recording(const char *name) : m_path(TempPath(name)) {
        KEL_set_journal_language(KEL_LANGUAGE_VB);
        KEL_set_file_format(KEL_FILE_FORMAT_UTF16LE);
        KEL_set_journal_file(m_path.c_str());
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    }
    ~Recording() {
        KEL_set_journal_state(Orv::Kel::JournalState());
        std::remove(m_path.c_str());
    }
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

void BM_DirectImplementation(benchmark::State &state) {
    const Subjects s = MakeSubjects();
    bool same = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WJX_OM_compare_with(s.a, s.b, &same));
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_DirectImplementation);

void BM_GuardedEntryNotRecording(benchmark::State &state) {
    const Subjects s = MakeSubjects();
    bool same = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(XWJ_OM_compare_with(s.a, s.b, &same));
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_GuardedEntryNotRecording);

// ---- 2. recording a Visual Basic journal in UTF-16 ----

long FileSize(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : 0;
}

// A closed journal of the given number of calls.
std::string JournalOfCalls(int calls) {
    const Subjects s = MakeSubjects();
    Recording recording("sample");
    HandOverSubjects();
    bool same = false;
    for (int i = 0; i < calls; ++i)
        XWJ_OM_compare_with(s.a, s.b, &same);
    return recording.Finish();
}

// The bytes the recorder writes for one such call once it is under way (the
// second call of a journal): the journals of one and of two calls share all
// that comes before the second statement, and differ by its length.
const std::string &StatementBytes() {
    static const std::string bytes = [] {
        const std::string one = JournalOfCalls(1), two = JournalOfCalls(2);
        std::size_t common = 0;
        while (common < one.size() && common < two.size() && one[common] == two[common])
            ++common;
        if (two.size() <= one.size())
            return std::string();
        return two.substr(common, two.size() - one.size());
    }();
    return bytes;
}

void BM_WriteAndFlushStatement(benchmark::State &state) {
    const std::string path = TempPath("floor");
    const std::string &bytes = StatementBytes();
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
BENCHMARK(BM_WriteAndFlushStatement);

void BM_GuardedEntryRecording(benchmark::State &state) {
    const Subjects s = MakeSubjects();
    const std::string path = TempPath("vb_utf16");
    {
        Recording recording("vb_utf16");
        HandOverSubjects();
        const long before = FileSize(path);
        bool same = false;
        for (auto _ : state) {
            benchmark::DoNotOptimize(XWJ_OM_compare_with(s.a, s.b, &same));
            benchmark::DoNotOptimize(same);
        }
        // What the calls wrote, read before the journal closes and goes.
        const double written = static_cast<double>(FileSize(path) - before);
        state.counters["journal_bytes_per_call"] =
            benchmark::Counter(written, benchmark::Counter::kAvgIterations);
        if (written < static_cast<double>(state.iterations()) * 2.0)
            state.SkipWithError("the recorded calls wrote no statements");
    }
}
BENCHMARK(BM_GuardedEntryRecording);

// ---- 3. a long session ----

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

constexpr int kObjects = 10000;
constexpr int kCalls = 100000;
constexpr int kWindow = 1000;

void BM_LongSession(benchmark::State &state) {
    std::vector<unsigned> tags = MakeObjects(kObjects);
    using Clock = std::chrono::steady_clock;
    double start_ns = 0, end_ns = 0;
    long rss_before = 0, rss_after = 0;
    for (auto _ : state) {
        rss_before = PeakRssKb();
        Recording recording("session");
        HandOver(tags);
        bool same = false;
        Clock::time_point window = Clock::now();
        for (int i = 0; i < kCalls; ++i) {
            XWJ_OM_compare_with(tags[i % kObjects], tags[(i + 7) % kObjects], &same);
            if (i == kWindow - 1)
                start_ns = std::chrono::duration<double, std::nano>(Clock::now() - window).count() /
                           kWindow;
            if (i == kCalls - kWindow - 1)
                window = Clock::now();
        }
        end_ns = std::chrono::duration<double, std::nano>(Clock::now() - window).count() / kWindow;
        rss_after = PeakRssKb();
    }
    state.counters["start_ns_per_call"] = start_ns;
    state.counters["end_ns_per_call"] = end_ns;
    state.counters["peak_growth_kb"] = static_cast<double>(rss_after - rss_before);
}
BENCHMARK(BM_LongSession)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps every run's time per iteration and counters, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            m_ns[run.benchmark_name()] = run.GetAdjustedRealTime() *
                                          (run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
            for (const auto &counter : run.counters)
                m_counters[counter.first] = counter.second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        std::printf("\nRatios to baselines measured in this run:\n");
        Ratio("1. guarded entry, not recording / direct implementation",
              "BM_GuardedEntryNotRecording", "BM_DirectImplementation");
        Ratio("2. guarded entry, recording VB UTF-16 / write+flush of the statement bytes",
              "BM_GuardedEntryRecording", "BM_WriteAndFlushStatement");
        const double start = Counter("start_ns_per_call"), end = Counter("end_ns_per_call");
        if (start > 0)
            std::printf("  3. long session: time per call at the end / at the start: %.2f "
                        "(%.0f ns / %.0f ns); peak memory growth %.0f KiB for %d calls on %d "
                        "objects\n",
                        end / start, end, start, Counter("peak_growth_kb"), kCalls, kObjects);
        std::printf("  peak resident memory at the end: %ld KiB\n", PeakRssKb());
        // The floor of 2 is the recorder's own statement; shown so that a
        // reader sees what every recorded call wrote.
        const std::string &bytes = StatementBytes();
        std::printf("  (Floor of 2: the %zu bytes the recorder writes for one such call, "
                    "written and flushed per call:)\n",
                    bytes.size());
        std::string line = "    ";
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const char c = bytes[i]; // UTF-16LE of ASCII text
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

private:
    void Ratio(const char *what, const char *subject, const char *baseline) const {
        auto s = m_ns.find(subject), b = m_ns.find(baseline);
        if (s == m_ns.end() || b == m_ns.end() || b->second <= 0)
            return;
        std::printf("  %s: %.2f (%.1f ns / %.1f ns)\n", what, s->second / b->second, s->second,
                    b->second);
    }
    double Counter(const char *name) const {
        auto it = m_counters.find(name);
        return it == m_counters.end() ? 0 : it->second;
    }

    std::map<std::string, double> m_ns;
    std::map<std::string, double> m_counters;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    // The host starts the library before anything is recorded.
    KELCORE_init_zyytun();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
