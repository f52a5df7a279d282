#include "engine/journal/journal_encoding.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "basalt/error.h"
#include "basalt/sm.h"
#include "basalt/text.h"
#include "engine/journal/comment_lines.hpp"
#include "engine/journal/journal_file.hpp"
#include "engine/journal/language_select.hpp"
#include "engine/journal/languages/token_tables.hpp"

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

int line_number = 1;

bool put_byte(FILE *file, unsigned char byte) { return std::fputc(byte, file) != EOF; }

// Writes one UTF-16 unit at out in the file's byte order; the next place.
char *put_unit(char *out, bool little_endian, std::uint32_t unit) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>((unit >> 8) & 0xFF);
    out[0] = little_endian ? low : high;
    out[1] = little_endian ? high : low;
    return out + 2;
}

#ifdef __SSE2__
// Sixteen ASCII bytes as sixteen UTF-16 units in the byte order, stored at
// out (32 bytes).
template <bool Little> void store_units(char *out, __m128i bytes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = Little ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpacklo_epi8(zero, bytes);
    const __m128i high = Little ? _mm_unpackhi_epi8(bytes, zero) : _mm_unpackhi_epi8(zero, bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), low);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), high);
}
#endif

// Widens a run of ASCII bytes at p, sixteen at a time, into UTF-16 units
// at out; the bytes from the first one that is not ASCII (or the last few)
// are left to the caller. Journal text is almost all ASCII.
template <bool Little>
void widen_ascii(char *&out, const unsigned char *&p, const unsigned char *end) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (_mm_movemask_epi8(bytes) != 0)
            return;
        store_units<Little>(out, bytes);
        out += 32;
        p += 16;
    }
    if (end - p >= 8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
        if (_mm_movemask_epi8(bytes) != 0)
            return;
        const __m128i units =
            Little ? _mm_unpacklo_epi8(bytes, zero) : _mm_unpacklo_epi8(zero, bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), units);
        out += 16;
        p += 8;
    }
#else
    static_cast<void>(out);
    static_cast<void>(p);
    static_cast<void>(end);
#endif
}

// Encodes UTF-8 from p to end as UTF-16 at out; the next place.
template <bool Little>
char *put_utf16(char *out, const unsigned char *p, const unsigned char *end) {
    widen_ascii<Little>(out, p, end);
    while (p < end) {
        if (*p < 0x80) {
            out[Little ? 0 : 1] = static_cast<char>(*p++);
            out[Little ? 1 : 0] = 0;
            out += 2;
            continue;
        }
        std::uint32_t c = kel_utf8_next(p, end);
        if (c <= 0xFFFF) {
            out = put_unit(out, Little, c);
        } else {
            c -= 0x10000;
            out = put_unit(out, Little, 0xD800 + (c >> 10));
            out = put_unit(out, Little, 0xDC00 + (c & 0x3FF));
        }
        widen_ascii<Little>(out, p, end);
    }
    return out;
}

bool is_utf16(KEL_file_format_t format) {
    return format == KEL_FILE_FORMAT_UTF16LE || format == KEL_FILE_FORMAT_UTF16BE;
}

// A run of text with no line feed, in the file's form.
void append_run(JournalBytes &out, KEL_file_format_t format, const unsigned char *p,
                const unsigned char *end) {
    const auto length = static_cast<std::size_t>(end - p);
    if (length == 0)
        return;
    if (!is_utf16(format)) {
        // ASCII and UTF-8 journals carry the text's bytes as they are.
        std::memcpy(out.Room(length), p, length);
        out.Commit(length);
        return;
    }
    // Every byte of UTF-8 gives at most two bytes of UTF-16: one to three
    // bytes give one unit, four bytes two units, a stray byte one U+FFFD.
    char *const start = out.Room(2 * length);
    char *const stop = format == KEL_FILE_FORMAT_UTF16LE ? put_utf16<true>(start, p, end)
                                                         : put_utf16<false>(start, p, end);
    out.Commit(static_cast<std::size_t>(stop - start));
}

// The indentation at the start of a line.
void append_spaces(JournalBytes &out, KEL_file_format_t format, int count) {
    if (count <= 0)
        return;
    const std::size_t unit = is_utf16(format) ? 2 : 1;
    const std::size_t bytes = unit * static_cast<std::size_t>(count);
    // Statements are indented by a few levels: up to sixteen spaces are one
    // copy of a fixed size (the room past them is written and not counted).
    static const char kSpaces[32] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    static const char kSpacesLittle[32] = {' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ',
                                           0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,
                                           ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0};
    static const char kSpacesBig[32] = {0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,
                                        ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ',
                                        0,   ' ', 0,   ' ', 0,   ' ', 0,   ' ', 0,   ' '};
    if (bytes <= sizeof kSpaces) {
        const char *spaces = unit == 1                           ? kSpaces
                             : format == KEL_FILE_FORMAT_UTF16LE ? kSpacesLittle
                                                                 : kSpacesBig;
        std::memcpy(out.Room(sizeof kSpaces), spaces, sizeof kSpaces);
        out.Commit(bytes);
        return;
    }
    char *o = out.Room(bytes);
    if (unit == 1) {
        std::memset(o, ' ', bytes);
    } else {
        for (int i = 0; i < count; ++i)
            o = put_unit(o, format == KEL_FILE_FORMAT_UTF16LE, ' ');
    }
    out.Commit(bytes);
}

// The comment that ends the current line: a space, the marker, a space and
// the text. A text that holds line ends goes on in comment lines of its own,
// indented like the statement.
[[gnu::noinline]] void append_trailing_comment(JournalBytes &out, KEL_file_format_t format, int indentation,
                             const char *comment) {
    std::vector<std::string> lines;
    kel_comment_lines(comment, kel_current_backend_language(), lines);
    const char *marker = kel_token(Orv::Kel::kTokenComment);
    std::string text;
    for (size_t i = 0; i < lines.size() || i == 0; ++i) {
        if (i > 0)
            text += '\n';
        text += i == 0 ? " " : "";
        text += marker;
        if (i == 0 || !lines[i].empty())
            text += ' ';
        if (i < lines.size())
            text += lines[i];
    }
    bool mid_line = false;
    kel_encode_text(out, format, indentation, &mid_line, text.c_str(), nullptr);
}

} // namespace

std::uint32_t kel_utf8_next(const unsigned char *&p, const unsigned char *end) {
    unsigned char lead = *p;
    if (lead < 0x80) {
        ++p;
        return lead;
    }
    int extra;
    std::uint32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
    } else {
        ++p;
        return kReplacement;
    }
    if (end - p <= extra) {
        ++p;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return kReplacement;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    static const std::uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    if (c < minimum[extra] || c > 0x10FFFF) {
        ++p;
        return kReplacement;
    }
    p += extra + 1;
    return c;
}

int &kel_journal_line_number() { return line_number; }

bool kel_is_valid_file_format(KEL_file_format_t format) {
    return format >= KEL_FILE_FORMAT_ASCII && format <= KEL_FILE_FORMAT_UTF8;
}

bool kel_write_utf16_unit(unsigned unit, FILE *file, KEL_file_format_t format) {
    unsigned char low = static_cast<unsigned char>(unit & 0xFF);
    unsigned char high = static_cast<unsigned char>((unit >> 8) & 0xFF);
    if (format == KEL_FILE_FORMAT_UTF16LE) {
        bool ok = put_byte(file, low);
        return put_byte(file, high) && ok;
    }
    bool ok = put_byte(file, high);
    return put_byte(file, low) && ok;
}

bool kel_write_bom(FILE *file, KEL_file_format_t format, bool utf8_mark) {
    switch (format) {
    case KEL_FILE_FORMAT_ASCII:
        return true;
    case KEL_FILE_FORMAT_UTF16LE:
    case KEL_FILE_FORMAT_UTF16BE:
        return kel_write_utf16_unit(0xFEFF, file, format);
    case KEL_FILE_FORMAT_UTF8:
        if (!utf8_mark)
            return true;
        return std::fwrite("\xEF\xBB\xBF", 1, 3, file) == 3;
    default:
        return false;
    }
}

bool kel_encode_text(JournalBytes &out, KEL_file_format_t format, int indentation,
                     bool *at_line_start, const char *utf8, char **pending) {
    if (utf8 == nullptr || !kel_is_valid_file_format(format))
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8);
    const unsigned char *end = p + std::strlen(utf8);
    const bool utf16 = is_utf16(format);
    while (p < end) {
        // Every line starts with the indentation, empty lines included.
        if (*at_line_start && indentation > 0)
            append_spaces(out, format, indentation);
        const auto *line_feed =
            static_cast<const unsigned char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const unsigned char *run_end = line_feed != nullptr ? line_feed : end;
        if (run_end > p) {
            append_run(out, format, p, run_end);
            *at_line_start = false;
        }
        if (line_feed == nullptr)
            break;
        if (pending != nullptr && *pending != nullptr) {
            char *comment = *pending;
            *pending = nullptr;
            append_trailing_comment(out, format, indentation, comment);
            SM_free(comment);
        }
        ++line_number;
        if (utf16) {
            char *o = put_unit(out.Room(4), format == KEL_FILE_FORMAT_UTF16LE, '\r');
            put_unit(o, format == KEL_FILE_FORMAT_UTF16LE, '\n');
            out.Commit(4);
        } else {
            char *o = out.Room(2);
            o[0] = '\r';
            o[1] = '\n';
            out.Commit(2);
        }
        *at_line_start = true;
        p = line_feed + 1;
    }
    return true;
}

#ifdef __SSE2__
namespace {

// The next run of ASCII text without a line feed at p, copied (or widened
// to UTF-16 units) sixteen bytes at a time into o; p and o advance past it.
// Reads up to sixteen bytes past end (the padding); writes up to 32 past the
// run (the caller's room).
template <int Form> void copy_run(const unsigned char *&p, const unsigned char *end, char *&o) {
    const __m128i line_feed = _mm_set1_epi8('\n');
    for (;;) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
        if (Form != 0) // UTF-16 stops at anything that is not ASCII
            stop |= static_cast<unsigned>(_mm_movemask_epi8(bytes));
        std::size_t n = stop != 0 ? static_cast<std::size_t>(__builtin_ctz(stop)) : 16;
        n = std::min(n, static_cast<std::size_t>(end - p));
        if (Form == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), bytes);
            o += n;
        } else {
            store_units<Form == 1>(o, bytes);
            o += 2 * n;
        }
        p += n;
        if (n < 16 || p == end)
            return;
    }
}

template <int Form>
void encode_padded(JournalBytes &out, int indentation, bool *at_line_start, const unsigned char *p,
                   const unsigned char *end) {
    constexpr std::size_t unit = Form == 0 ? 1 : 2;
    const std::size_t indent_bytes =
        indentation > 0 ? unit * static_cast<std::size_t>(indentation) : 0;
    const __m128i spaces = Form == 0   ? _mm_set1_epi8(' ')
                           : Form == 1 ? _mm_set1_epi16(' ')
                                       : _mm_set1_epi16(static_cast<short>(' ' << 8));
    while (p < end) {
        // Room for the indentation, the rest of the text however it encodes,
        // and a step more.
        char *const start = out.Room(indent_bytes + 4 * static_cast<std::size_t>(end - p) + 32);
        char *o = start;
        // Every line starts with the indentation, empty lines included: it
        // is stored sixteen bytes at a time (the text overwrites the rest).
        if (*at_line_start) {
            for (std::size_t i = 0; i < indent_bytes; i += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(o + i), spaces);
            o += indent_bytes;
            *at_line_start = false;
        }
        for (;;) {
            copy_run<Form>(p, end, o);
            if (p == end || *p == '\n')
                break;
            // Not ASCII (UTF-16 only): one code point at a time.
            std::uint32_t c = kel_utf8_next(p, end);
            if (c <= 0xFFFF) {
                o = put_unit(o, Form == 1, c);
            } else {
                c -= 0x10000;
                o = put_unit(o, Form == 1, 0xD800 + (c >> 10));
                o = put_unit(o, Form == 1, 0xDC00 + (c & 0x3FF));
            }
        }
        if (p < end) {
            ++line_number;
            if (Form == 0) {
                *o++ = '\r';
                *o++ = '\n';
            } else {
                o = put_unit(o, Form == 1, '\r');
                o = put_unit(o, Form == 1, '\n');
            }
            *at_line_start = true;
            ++p;
        }
        out.Commit(static_cast<std::size_t>(o - start));
    }
}

} // namespace
#endif

bool kel_encode_padded(JournalBytes &out, KEL_file_format_t format, int indentation,
                       bool *at_line_start, const char *utf8, std::size_t length, char **pending) {
#ifdef __SSE2__
    // A trailing comment waiting for the line end goes the long way.
    if (utf8 != nullptr && kel_is_valid_file_format(format) &&
        (pending == nullptr || *pending == nullptr)) {
        const auto *p = reinterpret_cast<const unsigned char *>(utf8);
        if (format == KEL_FILE_FORMAT_UTF16LE)
            encode_padded<1>(out, indentation, at_line_start, p, p + length);
        else if (format == KEL_FILE_FORMAT_UTF16BE)
            encode_padded<2>(out, indentation, at_line_start, p, p + length);
        else
            encode_padded<0>(out, indentation, at_line_start, p, p + length);
        return true;
    }
#endif
    static_cast<void>(length);
    return kel_encode_text(out, format, indentation, at_line_start, utf8, pending);
}

bool kel_write_text(FILE *file, KEL_file_format_t format, int indentation, bool *at_line_start,
                    const char *utf8, char **pending) {
    if (file == nullptr)
        return false;
    JournalBytes encoded;
    if (!kel_encode_text(encoded, format, indentation, at_line_start, utf8, pending))
        return false;
    return kel_write_in_pieces(file, encoded.Data(), encoded.Size());
}

void kel_sniff_bom(FILE *file, KEL_file_format_t *format) {
    unsigned char bytes[3] = {0, 0, 0};
    size_t n = std::fread(bytes, 1, 3, file);
    if (n < 2)
        *format = KEL_FILE_FORMAT_ASCII;
    else if (bytes[0] == 0xFF && bytes[1] == 0xFE)
        *format = KEL_FILE_FORMAT_UTF16LE;
    else if (bytes[0] == 0xFE && bytes[1] == 0xFF)
        *format = KEL_FILE_FORMAT_UTF16BE;
    else if (n == 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        *format = KEL_FILE_FORMAT_UTF8;
    else
        *format = KEL_FILE_FORMAT_ASCII;
}

bool kel_is_valid_utf8(const char *line) {
    const auto *p = reinterpret_cast<const unsigned char *>(line);
    while (*p != 0) {
        unsigned char b = *p++;
        int extra;
        if (b < 0x80)
            continue;
        if ((b & 0xF8) == 0xF0)
            extra = 3;
        else if ((b & 0xF0) == 0xE0)
            extra = 2;
        else if ((b & 0xE0) == 0xC0)
            extra = 1;
        else
            return false;
        for (int i = 0; i < extra; ++i, ++p) {
            if (*p < 0x80 || *p > 0xBF)
                return false;
        }
    }
    return true;
}

void kel_free_lines(int count, char **lines) {
    if (lines == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        SM_free(lines[i]);
    SM_free(lines);
}

namespace {

// The readers hand out lines, their lengths and their count as int: a line
// or a count that int cannot hold is refused, never cut or wrapped. A line
// of UTF-16 units may grow to three bytes a unit as UTF-8.
constexpr std::size_t kMaxLineBytes = INT_MAX;
constexpr std::size_t kMaxLineUnits = INT_MAX / 3;
constexpr std::size_t kMaxLines = INT_MAX / sizeof(char *);

// Lines collected while reading; freed unless handed out. The first failure
// is kept with its reason.
struct LineList {
    std::vector<char *> lines;
    std::string failure;
    ~LineList() {
        for (char *line : lines)
            SM_free(line);
    }
    bool Fail(const std::string &reason) {
        if (failure.empty())
            failure = reason;
        return false;
    }
    // Takes a line made by the storage manager; false once there are too many.
    bool Take(char *line) {
        if (lines.size() >= kMaxLines) {
            SM_free(line);
            return Fail("it has more lines than can be held");
        }
        lines.push_back(line);
        return true;
    }
    bool Add(const char *bytes, std::size_t n) {
        if (n > kMaxLineBytes)
            return Fail("a line is longer than can be held");
        return Take(SM_string_ncopy(bytes, static_cast<int>(n)));
    }
    void HandOut(int *count, char ***out) {
        *count = static_cast<int>(lines.size());
        *out = nullptr;
        if (lines.empty())
            return;
        *out = static_cast<char **>(SM_alloc(static_cast<int>(sizeof(char *) * lines.size())));
        for (std::size_t i = 0; i < lines.size(); ++i)
            (*out)[i] = lines[i];
        lines.clear();
    }
};

// The next byte, or EOF at the end of the file or when the read failed
// (the list then holds why).
int next_byte(FILE *file, LineList &list) {
    const int c = std::fgetc(file);
    if (c == EOF && std::ferror(file) != 0)
        list.Fail(std::strerror(errno));
    return c;
}

bool read_utf16_lines(FILE *file, KEL_file_format_t format, LineList &list) {
    std::vector<unsigned short> line;
    line.reserve(128);
    // The CR of a CR LF line end is dropped; a CR that ends the file is text.
    auto add = [&](bool line_feed) {
        if (line_feed && !line.empty() && line.back() == 0x000D)
            line.pop_back();
        char *utf8 = TEXT_cs_unicode_to_utf8(line.data(), static_cast<int>(line.size()));
        line.clear();
        return list.Take(utf8 != nullptr ? utf8 : SM_string_copy(""));
    };
    for (;;) {
        int first = next_byte(file, list);
        if (first == EOF) {
            if (!list.failure.empty())
                return false;
            return line.empty() || add(false);
        }
        int second = next_byte(file, list);
        if (second == EOF) {
            // A lone last byte ends the file; the line being read is kept.
            return list.failure.empty() && add(false);
        }
        unsigned unit = format == KEL_FILE_FORMAT_UTF16LE ? (first | (second << 8))
                                                          : ((first << 8) | second);
        if (unit == 0x000A) {
            if (!add(true))
                return false;
        } else if (line.size() >= kMaxLineUnits) {
            return list.Fail("a line is longer than can be held");
        } else {
            line.push_back(static_cast<unsigned short>(unit));
        }
    }
}

// Reads the lines of an 8-bit or UTF-8 file; high tells whether any byte
// above 7F was read.
bool read_byte_lines(FILE *file, LineList &list, bool &high) {
    std::string line;
    line.reserve(128);
    high = false;
    auto add = [&](bool line_feed) {
        if (line_feed && !line.empty() && line.back() == '\r')
            line.pop_back();
        const bool added = list.Add(line.data(), line.size());
        line.clear();
        return added;
    };
    int c;
    while ((c = next_byte(file, list)) != EOF) {
        if (c > 0x7F)
            high = true;
        if (c == '\n') {
            if (!add(true))
                return false;
        } else if (line.size() >= kMaxLineBytes) {
            return list.Fail("a line is longer than can be held");
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    if (!list.failure.empty())
        return false;
    return line.empty() || add(false);
}

bool is_java_journal(const char *path) {
    if (path == nullptr)
        return kel_current_backend_language() == KEL_LANGUAGE_JAVA;
    const char *dot = std::strrchr(path, '.');
    return dot != nullptr && std::strcmp(dot, ".java") == 0;
}

} // namespace

int kel_read_lines(FILE *file, const char *path, int *count, char ***lines) {
    *count = 0;
    *lines = nullptr;
    // The journal's own stream may carry the error flag of a failed write.
    std::clearerr(file);
    KEL_file_format_t format = KEL_FILE_FORMAT_ASCII;
    kel_sniff_bom(file, &format);
    if (format == KEL_FILE_FORMAT_ASCII)
        std::fseek(file, 0, SEEK_SET);
    else if (format != KEL_FILE_FORMAT_UTF8)
        std::fseek(file, 2, SEEK_SET);
    LineList list;
    bool high = false;
    const bool read = format == KEL_FILE_FORMAT_UTF16LE || format == KEL_FILE_FORMAT_UTF16BE
                          ? read_utf16_lines(file, format, list)
                          : read_byte_lines(file, list, high);
    if (!read) {
        // Never an empty or a shortened journal for one that was not read.
        const char *name = path != nullptr ? path : kel_journal_path();
        ERROR_note(__FILE__, __LINE__, "KEL - journal %s could not be read: %s",
                   name != nullptr ? name : "(no path)", list.failure.c_str());
        return KEL_ERR_JOURNAL_IO;
    }
    if (!high) {
        list.HandOut(count, lines);
        return 0;
    }
    bool all_valid = true;
    for (char *line : list.lines) {
        if (!kel_is_valid_utf8(line)) {
            all_valid = false;
            break;
        }
    }
    if (all_valid) {
        list.HandOut(count, lines);
        return 0;
    }
    if (format == KEL_FILE_FORMAT_UTF8 || is_java_journal(path))
        return KEL_ERR_NOT_LEGAL_UTF8;
    for (char *&line : list.lines) {
        TEXT_s *text = TEXT_init_string_quiet(line);
        if (text == nullptr)
            return KEL_ERR_NOT_LOCALE_TEXT;
        SM_free(line);
        line = SM_string_copy(TEXT_ask_utf8(text));
        TEXT_free(text);
    }
    list.HandOut(count, lines);
    return 0;
}
