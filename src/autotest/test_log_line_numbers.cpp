// The line-numbered copies of the test logs: each element start tag that
// ends a line gets the attribute xml_line_number, so that the comparison's
// reports point into the logs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
[[noreturn]] void kel_copy_failed(const char *what, const std::string &name) {
    ERROR_internal(__FILE__, __LINE__, "could not %s %s", what, name.c_str());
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

// Where a line gets its xml_line_number attribute: before the "/>" or ">"
// of an element start tag that ends the line; npos when it gets none.
std::string::size_type kel_line_number_place(std::string_view line) {
    // A line ending in CR LF is read as ending in the character before the
    // CR, so logs written on either platform get their numbers.
    std::string_view content = line;
    if (!content.empty() && content.back() == '\n') {
        content.remove_suffix(1);
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
    }
    const std::string_view::size_type n = content.size();
    if (n < 2 || content[n - 1] != '>' ||
        line.find(kel_line_number_attribute) != std::string_view::npos)
        return std::string::npos;
    const char before = content[n - 2];
    if (before == '-' || before == '?') // a comment or the declaration
        return std::string::npos;
    if (before == '/')
        return n - 2;
    // End tags and markup declarations ("<!ENTITY ...>") are no element
    // start tags: an attribute would break them.
    const std::string_view::size_type open = content.rfind('<', n - 2);
    if (open == std::string_view::npos || content[open + 1] == '/' || content[open + 1] == '!')
        return std::string::npos;
    return n - 1;
}

std::string kel_line_number_text(long long number) {
    return kel_format(" %s=\"%lld\"", kel_line_number_attribute, number);
}

} // namespace

std::string kel_number_xml_line(const std::string &line, long long number) {
    const std::string::size_type at = kel_line_number_place(line);
    if (at == std::string::npos)
        return line;
    return line.substr(0, at) + kel_line_number_text(number) + line.substr(at);
}

LineNumberedCopies::~LineNumberedCopies() {
    for (const std::string &copy : m_made)
        ::unlink(copy.c_str());
}

std::string LineNumberedCopies::make(const char *log, std::string *declared_encoding) {
    const std::string log_name = log ? log : "(null)";
    const std::string copy = log_name + "_xln";
    declared_encoding->clear();

    // Only a regular file is a log: a directory or a device is refused
    // rather than read as an empty or endless log.
    std::unique_ptr<FILE, FileClose> in(log ? std::fopen(log, "r") : nullptr);
    struct stat status;
    if (!in || fstat(fileno(in.get()), &status) != 0 || !S_ISREG(status.st_mode))
        kel_copy_failed("open", log_name);

    // The copy is made afresh, never through a file or link that was there;
    // anything else of its name (a directory) stays and stops the copy.
    ::unlink(copy.c_str());
    m_made.push_back(copy);
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_made.pop_back();
        kel_copy_failed("open", copy);
    }
    std::unique_ptr<FILE, FileClose> out(fdopen(fd, "w"));
    if (!out) {
        ::close(fd);
        kel_copy_failed("open", copy);
    }

    char *buffer = nullptr;
    std::size_t capacity = 0;
    std::unique_ptr<char, MallocFree> owned;
    long long number = 0;
    for (;;) {
        const ssize_t length = getline(&buffer, &capacity, in.get());
        owned.release();
        owned.reset(buffer);
        if (length < 0)
            break;
        const std::string_view line(buffer, static_cast<std::size_t>(length));
        if (++number == 1)
            *declared_encoding = kel_declared_encoding(line);
        const std::string::size_type at = kel_line_number_place(line);
        if (at == std::string::npos) {
            std::fwrite(line.data(), 1, line.size(), out.get());
            continue;
        }
        const std::string attribute = kel_line_number_text(number);
        std::fwrite(line.data(), 1, at, out.get());
        std::fwrite(attribute.data(), 1, attribute.size(), out.get());
        std::fwrite(line.data() + at, 1, line.size() - at, out.get());
    }
    if (std::ferror(in.get()))
        kel_copy_failed("read", log_name);
    const bool written = !std::ferror(out.get());
    if (std::fclose(out.release()) != 0 || !written)
        kel_copy_failed("write", copy);
    return copy;
}

} // namespace internal
} // namespace Kel
} // namespace Orv
