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
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

// The system's temporary folder, where the copies get a folder of their own.
std::string kel_temporary_folder() {
    const char *folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder == '/' ? folder : "/tmp";
}

} // namespace

void kel_check_logs_to_copy(const char *master, const char *newlog) {
    for (const char *log : {master, newlog}) {
        const std::string name = log ? log : "(null)";
        struct stat status;
        if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            kel_copy_failed("open", name);
    }
}

LineNumberedCopies::~LineNumberedCopies() {
    for (const std::string &copy : m_made)
        ::unlink(copy.c_str());
    if (!m_folder.empty())
        ::rmdir(m_folder.c_str());
}

std::string LineNumberedCopies::make(const char *log, std::string *declared_encoding) {
    const std::string log_name = log ? log : "(null)";
    declared_encoding->clear();

    std::unique_ptr<FILE, FileClose> in(log ? kel_open_log(log_name) : nullptr);
    if (!in)
        kel_copy_failed("open", log_name);

    // The copies are made in a folder of the comparison's own, where no one
    // else's file can be and from where nothing but them is removed: no
    // name beside the logs is written, and a log in a folder its reader may
    // not write compares as well.
    if (m_folder.empty()) {
        std::string folder = kel_temporary_folder() + "/kel-compare-XXXXXX";
        if (::mkdtemp(&folder[0]) == nullptr)
            kel_copy_failed("make a folder for the line-numbered copies in", kel_temporary_folder(),
                            std::strerror(errno));
        m_folder = folder;
    }
    const std::string::size_type slash = log_name.rfind('/');
    const std::string copy = m_folder + "/" + std::to_string(m_made.size() + 1) + "-" +
                             log_name.substr(slash == std::string::npos ? 0 : slash + 1, 200) +
                             "_xln";
    const int fd =
        ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        kel_copy_failed("write a line-numbered copy of", log_name, std::strerror(errno));
    m_made.push_back(copy);
    std::unique_ptr<FILE, FileClose> out(fdopen(fd, "w"));
    if (!out) {
        ::close(fd);
        kel_copy_failed("write a line-numbered copy of", log_name, std::strerror(errno));
    }

    char *buffer = nullptr;
    std::size_t capacity = 0;
    std::unique_ptr<char, MallocFree> owned;
    LineNumberer numberer;
    std::string numbered; // a line with its number, its room kept for the next
    long long number = 0;
    // Why the first write that failed failed: 0 while none has.
    int write_error = 0;
    const auto put = [&out, &write_error](std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size() && write_error == 0)
            write_error = errno != 0 ? errno : EIO;
    };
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
            put(line);
            continue;
        }
        char text[kel_line_number_room];
        numbered.assign(line.substr(0, at));
        numbered.append(text, kel_line_number_text(number, text));
        numbered.append(line.substr(at));
        put(numbered);
    }
    if (std::ferror(in.get()))
        kel_copy_failed("read", log_name);
    if (std::fflush(out.get()) != 0 && write_error == 0)
        write_error = errno;
    if (std::fclose(out.release()) != 0 && write_error == 0)
        write_error = errno;
    if (write_error != 0)
        kel_copy_failed("write a line-numbered copy of", log_name, std::strerror(write_error));
    return copy;
}

} // namespace internal
} // namespace Kel
} // namespace Orv
