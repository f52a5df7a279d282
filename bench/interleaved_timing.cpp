/*
 * Times two batches on one CPU. Each side's call count is grown until one batch takes about the
 * asked seconds. The sides are then timed in alternating rounds, and each side's per-call times
 * are reduced to one percentile.
 */
#include "interleaved_timing.hpp"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace kel_bench {

namespace {

double SecondsOf(const Batch &batch, long count) {
    const auto start = std::chrono::steady_clock::now();
    batch(count);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

// The number of calls one batch of about the given seconds holds.
long BatchSize(const Batch &batch, double seconds) {
    // Doubles from one call until a run takes a quarter of the goal, or reaches 2^30 calls, then
    // scales linearly. For example, at 0.002 s, 64 calls taking 0.0006 s give 64 × 0.002 / 0.0006
    // ≈ 213. The 1e-9 floor keeps a zero time from dividing by zero.
    long count = 1;
    for (;;) {
        const double taken = SecondsOf(batch, count);
        if (taken >= seconds / 4 || count >= (1L << 30)) {
            const double size = static_cast<double>(count) * seconds / std::max(taken, 1e-9);
            return std::max(1L, static_cast<long>(size));
        }
        count *= 2;
    }
}

double Percentile(std::vector<double> values, double percentile) {
    std::sort(values.begin(), values.end());
    // Nearest rank: with 150 values and percentile 10, place is 14.9, which rounds to 15, the
    // sixteenth smallest.
    const double place = percentile / 100 * static_cast<double>(values.size() - 1);
    return values[static_cast<std::size_t>(std::lround(place))];
}

} // namespace

int PinToCurrentCpu() {
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return -1;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

PairTiming TimeInterleaved(const Batch &subject, const Batch &baseline, int rounds,
                           double batch_seconds, double percentile) {
    const long subject_count = BatchSize(subject, batch_seconds);
    const long baseline_count = BatchSize(baseline, batch_seconds);
    std::vector<double> subject_ns, baseline_ns;
    auto time_subject = [&] {
        subject_ns.push_back(SecondsOf(subject, subject_count) * 1e9 /
                             static_cast<double>(subject_count));
    };
    auto time_baseline = [&] {
        baseline_ns.push_back(SecondsOf(baseline, baseline_count) * 1e9 /
                              static_cast<double>(baseline_count));
    };
    for (int round = 0; round < rounds; ++round) {
        // Swapping which side goes first each round keeps any cost of going first from landing on
        // one side.
        if (round % 2 == 0) {
            time_subject();
            time_baseline();
        } else {
            time_baseline();
            time_subject();
        }
    }
    PairTiming timing;
    timing.rounds = rounds;
    // With no rounds both vectors are empty, so the times are left at 0.
    if (rounds > 0) {
        timing.subject_ns = Percentile(subject_ns, percentile);
        timing.baseline_ns = Percentile(baseline_ns, percentile);
    }
    return timing;
}

} // namespace kel_bench
