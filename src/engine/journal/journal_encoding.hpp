// Journal text encodings: the writer that turns the emitter's UTF-8 text into
// ASCII, UTF-16 (either byte order) or UTF-8 with CR LF line ends and
// indentation, and the reader that finds a file's encoding from its
// byte-order mark and returns its lines as UTF-8.
#ifndef KELCORE_ENGINE_JOURNAL_ENCODING_HPP
#define KELCORE_ENGINE_JOURNAL_ENCODING_HPP

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelcore/export.h"
#include "kelcore/journal_file.h"

// Decodes one code point of UTF-8 at p (advanced past it). A byte that does
// not start a well-formed sequence stands for U+FFFD and is skipped alone.
// Surrogates written as three bytes decode to their 16-bit value. The whole
// library reads UTF-8 this one way.
KEL_INTERNAL std::uint32_t kel_utf8_next(const unsigned char *&p, const unsigned char *end);

// Number of the journal line being written: 1 after open, +1 at every line
// end that the writer puts into any file.
KEL_INTERNAL int &kel_journal_line_number();

// Journal bytes collected before they go on: a statement's text as written,
// or its bytes in the file's encoding, written with one write. The buffer
// keeps its room from one use to the next.
class KEL_INTERNAL JournalBytes {
public:
    JournalBytes() = default;
    JournalBytes(const JournalBytes &other) { *this = other; }
    JournalBytes &operator=(const JournalBytes &other) {
        if (this != &other) {
            m_size = 0;
            if (other.m_size != 0)
                std::memcpy(Room(other.m_size), other.Data(), other.m_size);
            m_size = other.m_size;
        }
        return *this;
    }
    JournalBytes(JournalBytes &&other) noexcept { *this = std::move(other); }
    JournalBytes &operator=(JournalBytes &&other) noexcept {
        if (this != &other) {
            m_bytes = std::move(other.m_bytes);
            m_capacity = other.m_capacity;
            m_size = other.m_size;
            other.m_capacity = 0;
            other.m_size = 0;
        }
        return *this;
    }

    const char *Data() const { return m_bytes.get(); }
    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    void Clear() { m_size = 0; }
    // Room for count more bytes at the end; Commit then counts those
    // written there.
    char *Room(std::size_t count) {
        if (count > m_capacity - m_size)
            Grow(count);
        return m_bytes.get() + m_size;
    }
    // Room for count more bytes when the buffer has it already, else null.
    char *SpareRoom(std::size_t count) {
        return count <= m_capacity - m_size ? m_bytes.get() + m_size : nullptr;
    }
    void Commit(std::size_t count) { m_size += count; }
    // Puts count bytes in at offset at (at most the size), moving those
    // after it on.
    void Insert(std::size_t at, const char *data, std::size_t count) {
        if (count == 0)
            return;
        Room(count);
        std::memmove(m_bytes.get() + at + count, m_bytes.get() + at, m_size - at);
        std::memcpy(m_bytes.get() + at, data, count);
        m_size += count;
    }

private:
    // Out of line: the buffer keeps its room, so this is seldom needed. The
    // new room is left unwritten: a statement on a hundred thousand objects
    // takes megabytes, which a zeroed vector would clear at every doubling.
    [[gnu::noinline]] void Grow(std::size_t count) {
        const std::size_t capacity = std::max(2 * m_capacity, m_size + count);
        std::unique_ptr<char[]> bytes(new char[capacity]);
        if (m_size != 0)
            std::memcpy(bytes.get(), m_bytes.get(), m_size);
        m_bytes = std::move(bytes);
        m_capacity = capacity;
    }

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
};

// Appends text encoded in the format to out, with the indentation at every
// line start and a pending trailing comment before the next line end (then
// freed and cleared). Line ends become CR LF. A format outside 0..3 appends
// nothing and answers false.
KEL_INTERNAL bool kel_encode_text(JournalBytes &out, KEL_file_format_t format, int indentation,
                                  bool *at_line_start, const char *utf8,
                                  char **pending_trailing_comment);
// Room the text handed to kel_encode_padded must have after its end.
constexpr std::size_t kEncodePadding = 16;
// As kel_encode_text for a text of length bytes followed by at least
// kEncodePadding bytes that may be read (a statement's collected text):
// sixteen bytes are looked at in one step.
KEL_INTERNAL bool kel_encode_padded(JournalBytes &out, KEL_file_format_t format, int indentation,
                                    bool *at_line_start, const char *utf8, std::size_t length,
                                    char **pending_trailing_comment);
// The same written to a file with one write; false also when the file
// refused a byte.
KEL_INTERNAL bool kel_write_text(FILE *file, KEL_file_format_t format, int indentation,
                                 bool *at_line_start, const char *utf8,
                                 char **pending_trailing_comment);
// Writes one UTF-16 unit: format 1 low byte first, otherwise high byte first.
KEL_INTERNAL bool kel_write_utf16_unit(unsigned unit, FILE *file, KEL_file_format_t format);
// The byte-order mark of a format; UTF-8 has one unless omitted. False for a
// format outside 0..3.
KEL_INTERNAL bool kel_write_bom(FILE *file, KEL_file_format_t format, bool utf8_mark);
KEL_INTERNAL bool kel_is_valid_file_format(KEL_file_format_t format);

// Reads up to three bytes at the current position and names the format
// their byte-order mark stands for (0 when none).
KEL_INTERNAL void kel_sniff_bom(FILE *file, KEL_file_format_t *format);
// Reads the lines of an open journal from its start. path (or, with none, the
// current language) tells a Java journal. 0, or an error code with no lines.
KEL_INTERNAL int kel_read_lines(FILE *file, const char *path, int *count, char ***lines);
// Structural UTF-8 test: overlong forms and surrogates pass.
KEL_INTERNAL bool kel_is_valid_utf8(const char *line);
// Frees lines handed out by the reader.
KEL_INTERNAL void kel_free_lines(int count, char **lines);

#endif
