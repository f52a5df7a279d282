// The leak check of tests: live counts before and after a piece of work.
#include "basalt/testing_memory.h"

#include <sstream>

namespace basalt_test {

// The four live counts are captured once, at construction, so only work done after the object
// exists is measured.
ScopedLeakCheck::ScopedLeakCheck()
    : transient_(LiveBlocks(BlockType::Transient)),
      persistent_(LiveBlocks(BlockType::Persistent)),
      texts_(LiveTexts()),
      cpp_(LiveCppBlocks()) {}

// Net counts are compared, so a leak offset by an equal number of extra frees of the same kind
// still passes.
bool ScopedLeakCheck::Clean() const {
    return LiveBlocks(BlockType::Transient) == transient_ &&
           LiveBlocks(BlockType::Persistent) == persistent_ && LiveTexts() == texts_ &&
           LiveCppBlocks() == cpp_;
}

// Only counts that changed get a line, so a clean check gives an empty string; a transient count
// going from 3 to 5 gives "transient blocks: 3 before, 5 now".
std::string ScopedLeakCheck::Report() const {
    std::ostringstream out;
    auto line = [&out](const char *what, long before, long now) {
        if (before != now)
            out << what << ": " << before << " before, " << now << " now\n";
    };
    line("transient blocks", transient_, LiveBlocks(BlockType::Transient));
    line("persistent blocks", persistent_, LiveBlocks(BlockType::Persistent));
    line("texts", texts_, LiveTexts());
    line("C++ blocks", cpp_, LiveCppBlocks());
    return out.str();
}

} // namespace basalt_test
