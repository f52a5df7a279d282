// Copies of the short texts of a recorded call (names, tokens, expressions
// of a few bytes) without a call into the C library.
#ifndef KELCORE_ENGINE_CALL_SHORT_COPY_HPP
#define KELCORE_ENGINE_CALL_SHORT_COPY_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies length bytes of text to out (the two may not overlap). Lengths of 4
// to 16 take two overlapping moves of one word each.
inline void kel_copy_short(char *out, const char *text, std::size_t length) {
    if (length >= 8 && length <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, text, 8);
        std::memcpy(&tail, text + length - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + length - 8, &tail, 8);
    } else if (length >= 4 && length < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, text, 4);
        std::memcpy(&tail, text + length - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + length - 4, &tail, 4);
    } else if (length < 4) {
        for (std::size_t i = 0; i < length; ++i)
            out[i] = text[i];
    } else {
        std::memcpy(out, text, length);
    }
}

#endif
