// The line-numbered copies of the test logs: each element start tag that
// ends a line gets the attribute xml_line_number, so that the comparison's
// reports point into the logs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "autotest/test_log_compare.hpp"
#include "basalt/error.h"
#include "engine/journal/replacement_file.hpp"

namespace Orv {
namespace Kel {
namespace internal {

namespace {

const char kel_line_number_attribute[] = "xml_line_number";

struct FileClose {
    void operator()(FILE *file) const { std::fclose(file); }
};
struct MallocFree {
    void operator()(char *block) const { std::free(block); }
};

// A log that cannot be copied stops the comparison: it never ends as one
// that found nothing.
// The system log also says why, when that is known.
[[noreturn]] void kel_copy_failed(const char *what, const std::string &name,
                                  const std::string &reason = "") {
    if (reason.empty())
        ERROR_internal(__FILE__, __LINE__, "could not %s %s", what, name.c_str());
    else
        ERROR_internal(__FILE__, __LINE__, "could not %s %s: %s", what, name.c_str(),
                       reason.c_str());
    ERROR_raise(__FILE__, __LINE__, 3520033, "could not %s %s", what, name.c_str());
}

// The encoding named by an XML declaration on this line, or "".
std::string kel_declared_encoding(std::string_view line) {
    if (line.substr(0, 5) != "<?xml")
        return "";
    const std::string_view::size_type end = line.find("?>");
    std::string_view::size_type at = line.find("encoding", 5);
    if (at == std::string_view::npos || at > end)
        return "";
    at += std::strlen("encoding");
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '='))
        ++at;
    if (at >= line.size() || (line[at] != '"' && line[at] != '\''))
        return "";
    const std::string_view::size_type close = line.find(line[at], at + 1);
    if (close == std::string_view::npos)
        return "";
    return std::string(line.substr(at + 1, close - at - 1));
}

// The attribute as it is inserted, written into text; answers its length.
constexpr std::size_t kel_line_number_room = sizeof kel_line_number_attribute + 32;
std::size_t kel_line_number_text(long long number, char (&text)[kel_line_number_room]) {
    char *at = text;
    *at++ = ' ';
    at = std::copy_n(kel_line_number_attribute, sizeof kel_line_number_attribute - 1, at);
    *at++ = '=';
    *at++ = '"';
    at = std::to_chars(at, text + sizeof text - 1, number).ptr;
    *at++ = '"';
    return static_cast<std::size_t>(at - text);
}

} // namespace

namespace {

bool kel_at(std::string_view line, std::size_t i, const char *text) {
    return line.compare(i, std::strlen(text), text) == 0;
}

// Whether the unquoted text of a start tag names the attribute (the element
// name, first in the text, does not count).
bool kel_names_attribute(const std::string &names, const char *attribute) {
    const std::size_t length = std::strlen(attribute);
    for (std::size_t at = names.find(attribute); at != std::string::npos;
         at = names.find(attribute, at + 1)) {
        const bool after_blank = at > 0 && std::isspace(static_cast<unsigned char>(names[at - 1]));
        const std::size_t end = at + length;
        const bool ends = end == names.size() || names[end] == '=' ||
                          std::isspace(static_cast<unsigned char>(names[end]));
        if (after_blank && ends)
            return true;
    }
    return false;
}

} // namespace

std::string::size_type LineNumberer::place(std::string_view line) {
    // A line ending in CR LF is read as ending in the character before the
    // CR, so logs written on either platform get their numbers.
    std::size_t n = line.size();
    if (n > 0 && line[n - 1] == '\n') {
        --n;
        if (n > 0 && line[n - 1] == '\r')
            --n;
    }
    std::string::size_type place = std::string::npos;
    const char *const text = line.data();
    // Where the next of the characters is at or after i before n, or n.
    const auto next = [&](std::size_t i, char c) {
        const void *found = std::memchr(text + i, c, n - i);
        return found ? static_cast<std::size_t>(static_cast<const char *>(found) - text) : n;
    };
    // Where the closing text begins at or after i before n, or n.
    const auto closing = [&](std::size_t i, std::string_view end) {
        const std::size_t found = line.find(end, i);
        return found < n ? found : n;
    };
    for (std::size_t i = 0; i < n; ++i) {
        switch (m_in) {
        case In::Text:
            i = next(i, '<');
            if (i == n)
                break;
            if (i + 1 < line.size() && text[i + 1] == '!' && kel_at(line, i, "<!--")) {
                m_in = In::Comment;
                m_back = In::Text;
                i += 3;
            } else if (i + 1 < line.size() && text[i + 1] == '!' && kel_at(line, i, "<![CDATA[")) {
                m_in = In::CData;
                i += 8;
            } else if (i + 1 < line.size() && text[i + 1] == '?') {
                m_in = In::Instruction;
                m_back = In::Text;
                i += 1;
            } else if (i + 1 < line.size() && text[i + 1] == '!') {
                m_in = In::Declaration;
                m_quote = 0;
                m_brackets = 0;
                i += 1;
            } else if (i + 1 < line.size() && text[i + 1] == '/') {
                m_in = In::EndTag;
            } else {
                m_in = In::StartTag;
                m_quote = 0;
                m_names.clear();
            }
            break;
        case In::Comment:
            i = closing(i, "-->");
            if (i < n) {
                m_in = m_back;
                i += 2;
            }
            break;
        case In::CData:
            i = closing(i, "]]>");
            if (i < n) {
                m_in = In::Text;
                i += 2;
            }
            break;
        case In::Instruction:
            i = closing(i, "?>");
            if (i < n) {
                m_in = m_back;
                i += 1;
            }
            break;
        case In::Declaration: {
            // A document type declaration may hold an internal subset of
            // declarations, comments and instructions, and quoted texts.
            const char c = text[i];
            if (m_quote != 0) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (kel_at(line, i, "<!--")) {
                m_in = In::Comment;
                m_back = In::Declaration;
                i += 3;
            } else if (kel_at(line, i, "<?")) {
                m_in = In::Instruction;
                m_back = In::Declaration;
                i += 1;
            } else if (c == '[') {
                ++m_brackets;
            } else if (c == ']') {
                --m_brackets;
            } else if (c == '>' && m_brackets <= 0) {
                m_in = In::Text;
            }
            break;
        }
        case In::EndTag:
            i = next(i, '>');
            if (i < n)
                m_in = In::Text;
            break;
        case In::StartTag: {
            if (m_quote != 0) {
                i = next(i, m_quote);
                if (i < n)
                    m_quote = 0;
                break;
            }
            // The unquoted text up to the next quote or the tag's end.
            std::size_t end = i;
            while (end < n && text[end] != '"' && text[end] != '\'' && text[end] != '>')
                ++end;
            m_names.append(text + i, end - i);
            i = end;
            if (i == n)
                break;
            if (text[i] != '>') {
                m_quote = text[i];
                m_names += ' ';
            } else {
                m_in = In::Text;
                if (i + 1 == n && !kel_names_attribute(m_names, kel_line_number_attribute))
                    place = i > 0 && text[i - 1] == '/' ? i - 1 : i;
            }
            break;
        }
        }
    }
    return place;
}

std::string LineNumberer::number(const std::string &line, long long number) {
    const std::string::size_type at = place(line);
    if (at == std::string::npos)
        return line;
    char text[kel_line_number_room];
    return line.substr(0, at) + std::string(text, kel_line_number_text(number, text)) +
           line.substr(at);
}

std::string kel_number_xml_line(const std::string &line, long long number) {
    return LineNumberer().number(line, number);
}

namespace {

// The log's own file, opened for reading: a log that is not a regular file
// (a directory, a FIFO, a device) is refused before it is opened, and again
// when what was opened is something else, rather than read as an empty or
// endless log.
FILE *kel_open_log(const std::string &name) {
    struct stat status;
    if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FILE *file = fdopen(fd, "r");
    if (file == nullptr)
        ::close(fd);
    return file;
}

// Whether writing a copy at the name would replace the log: the name is the
// log's own entry (a link counts as itself) or the file the log leads to.
bool kel_copy_replaces(const std::string &copy, const std::string &log) {
    struct stat at_copy, entry, file;
    if (::lstat(copy.c_str(), &at_copy) != 0)
        return false;
    const auto same = [&at_copy](const struct stat &other) {
        return at_copy.st_dev == other.st_dev && at_copy.st_ino == other.st_ino;
    };
    return (::lstat(log.c_str(), &entry) == 0 && same(entry)) ||
           (::stat(log.c_str(), &file) == 0 && same(file));
}

std::string kel_copy_name(const std::string &log) {
    return log + "_xln";
}

} // namespace

void kel_check_logs_to_copy(const char *master, const char *newlog) {
    const std::string names[2] = {master ? master : "(null)", newlog ? newlog : "(null)"};
    for (int i = 0; i < 2; ++i) {
        const std::string &other = names[1 - i];
        if (names[i] != other && kel_copy_replaces(kel_copy_name(names[i]), other))
            ERROR_raise(__FILE__, __LINE__, 3520033,
                        "Cannot compare %s with %s: the line-numbered copy of %s would be "
                        "written over %s",
                        names[0].c_str(), names[1].c_str(), names[i].c_str(), other.c_str());
    }
    for (const std::string &name : names) {
        struct stat status;
        if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            kel_copy_failed("open", name);
    }
}

LineNumberedCopies::~LineNumberedCopies() {
    for (const std::string &copy : m_made)
        ::unlink(copy.c_str());
}

std::string LineNumberedCopies::make(const char *log, std::string *declared_encoding) {
    const std::string log_name = log ? log : "(null)";
    const std::string copy = kel_copy_name(log_name);
    declared_encoding->clear();

    std::unique_ptr<FILE, FileClose> in(log ? kel_open_log(log_name) : nullptr);
    if (!in)
        kel_copy_failed("open", log_name);

    // The copy is written beside its name and then put in place, so that a
    // file or link already there is replaced, never written through.
    ReplacementFile out(copy.c_str());
    if (out.Stream() == nullptr)
        kel_copy_failed("open", copy, out.Failure());

    char *buffer = nullptr;
    std::size_t capacity = 0;
    std::unique_ptr<char, MallocFree> owned;
    LineNumberer numberer;
    std::string numbered; // a line with its number, its room kept for the next
    long long number = 0;
    bool written = true;
    for (;;) {
        const ssize_t length = getline(&buffer, &capacity, in.get());
        owned.release();
        owned.reset(buffer);
        if (length < 0)
            break;
        const std::string_view line(buffer, static_cast<std::size_t>(length));
        if (++number == 1)
            *declared_encoding = kel_declared_encoding(line);
        const std::string::size_type at = numberer.place(line);
        if (at == std::string::npos) {
            written = written && out.Write(line);
            continue;
        }
        char text[kel_line_number_room];
        numbered.assign(line.substr(0, at));
        numbered.append(text, kel_line_number_text(number, text));
        numbered.append(line.substr(at));
        written = written && out.Write(numbered);
    }
    if (std::ferror(in.get()))
        kel_copy_failed("read", log_name);
    if (!(written && out.Commit()))
        kel_copy_failed("write", copy, out.Failure().empty() ? "a write failed" : out.Failure());
    m_made.push_back(copy);
    return copy;
}

} // namespace internal
} // namespace Kel
} // namespace Orv
