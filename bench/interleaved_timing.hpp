// Times a subject against its baseline so that both see the same CPU: the
// process stays on one CPU, and the two run in alternating short batches
// (a virtual CPU may change between a fast and a slow speed within
// seconds), each judged by a low percentile of its batches (a batch that
// another process interrupted reads slow and falls out).
#ifndef KELCORE_BENCH_INTERLEAVED_TIMING_HPP
#define KELCORE_BENCH_INTERLEAVED_TIMING_HPP

#include <functional>

namespace kel_bench {

// Keeps the process on the CPU it runs on now; that CPU, or -1 when the
// process could not be pinned.
int PinToCurrentCpu();

constexpr int kRounds = 150;

// Runs count calls of what is measured.
using Batch = std::function<void(long count)>;

struct PairTiming {
    double subject_ns = 0;  // per call, the low percentile of the subject's batches
    double baseline_ns = 0; // the same of the baseline's
    int rounds = 0;
};

// Each side's batch is sized to take about batch_seconds; then rounds of one
// batch of each, in turns, the side going first alternating from round to
// round. The percentile (0..100) of each side's time per call.
PairTiming TimeInterleaved(const Batch &subject, const Batch &baseline, int rounds = kRounds,
                           double batch_seconds = 0.002, double percentile = 10);

} // namespace kel_bench

#endif
