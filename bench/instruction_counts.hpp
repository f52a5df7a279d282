// Instructions per call, counted by callgrind: the same program runs again
// under valgrind in a counting mode, where each subject runs a short and a
// long run with collection on; the difference of the two, divided by the
// difference of their calls, is the cost of one call without what a run
// costs to start and stop. Unlike times, these counts do not move with the
// speed of the CPU or with other processes, so a change is judged by them.
#ifndef KELCORE_BENCH_INSTRUCTION_COUNTS_HPP
#define KELCORE_BENCH_INSTRUCTION_COUNTS_HPP

#include <map>
#include <string>
#include <vector>

#include "interleaved_timing.hpp"

namespace kel_bench {

// The calls of a short and a long run; both follow the same warm-up.
constexpr long kWarmUpCalls = 200;
constexpr long kShortRunCalls = 100;
constexpr long kLongRunCalls = 1100;

// In the counting mode, under callgrind: warms the subject up, then counts
// its short and its long run under the label (no "|" nor line end in it).
void CountRuns(const std::string &label, const Batch &batch);

struct InstructionCounts {
    // Empty when the counts were taken; else why not.
    std::string missing;
    // Instructions per call by label.
    std::map<std::string, double> per_call;
};

// Runs this program under callgrind with the arguments of its counting mode
// and reads the counts its runs left.
InstructionCounts RunUnderCallgrind(const std::vector<std::string> &arguments);

} // namespace kel_bench

#endif
