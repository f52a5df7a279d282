// The recording road measured against what it cannot do without:
//  1. a bound call through its guarded entry while nothing records, against
//     calling its implementation directly;
//  2. the same call while a Visual Basic journal in UTF-16 records, against
//     writing the statement's bytes to a file with one write and one flush
//     per statement, the floor every recorder pays;
//  3. a session of 100,000 recorded calls on 10,000 objects: the time per
//     call at its start and at its end, and the memory it took.
// Each result is printed as a ratio to its baseline, both from this run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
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
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"

namespace {

std::string TempPath(const char *name) {
    return std::string("/tmp/kel_bench_") + std::to_string(getpid()) + "_" + name;
}

// Two objects a call can name.
struct Subjects {
    unsigned a;
    unsigned b;
};

Subjects MakeSubjects() {
    static Subjects subjects{OM_ask_object_tag(basalt_test::MakeSidObject("IOMName")),
                             OM_ask_object_tag(basalt_test::MakeSidObject("IOMName"))};
    return subjects;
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

// The statement such a call writes, in UTF-16LE.
std::string StatementBytes() {
    const std::string text = "res1 = iOMName1.CompareWith(iOMName2)\r\n";
    std::string bytes;
    for (char c : text) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

void BM_WriteAndFlushStatement(benchmark::State &state) {
    const std::string path = TempPath("floor");
    std::FILE *file = std::fopen(path.c_str(), "wb");
    const std::string bytes = StatementBytes();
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
    Recording recording("vb_utf16");
    bool same = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(XWJ_OM_compare_with(s.a, s.b, &same));
        benchmark::DoNotOptimize(same);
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
    std::vector<unsigned> tags;
    for (int i = 0; i < kObjects; ++i)
        tags.push_back(OM_ask_object_tag(basalt_test::MakeSidObject("IOMName")));
    using Clock = std::chrono::steady_clock;
    double start_ns = 0, end_ns = 0;
    long rss_before = 0, rss_after = 0;
    for (auto _ : state) {
        rss_before = PeakRssKb();
        Recording recording("session");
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
        std::printf("  (The end of a call does not write its statement yet, so the recording "
                    "figures leave out the statement text.)\n");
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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
