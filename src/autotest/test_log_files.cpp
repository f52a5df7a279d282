// The logs a comparison reads: regular files only, read where they are, and
// the encoding their XML declarations name.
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

struct FileClose {
    void operator()(FILE *file) const { std::fclose(file); }
};
struct MallocFree {
    void operator()(char *block) const { std::free(block); }
};

// A log that cannot be read stops the comparison: it never ends as one that
// found nothing. The system log says so too.
[[noreturn]] void kel_log_failed(const char *what, const std::string &name) {
    ERROR_internal(__FILE__, __LINE__, "could not %s %s", what, name.c_str());
    ERROR_raise(__FILE__, __LINE__, 3520033, "could not %s %s", what, name.c_str());
}

// The encoding named by an XML declaration on this line, or "".
std::string kel_encoding_named(std::string_view line) {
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

} // namespace

void kel_check_logs(const char *master, const char *newlog) {
    for (const char *log : {master, newlog}) {
        const std::string name = log ? log : "(null)";
        struct stat status;
        if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            kel_log_failed("open", name);
    }
}

std::string kel_declared_encoding(const char *log) {
    const std::string name = log ? log : "(null)";
    std::unique_ptr<FILE, FileClose> in(log ? kel_open_log(name) : nullptr);
    if (!in)
        kel_log_failed("open", name);
    char *buffer = nullptr;
    std::size_t capacity = 0;
    const ssize_t length = getline(&buffer, &capacity, in.get());
    const std::unique_ptr<char, MallocFree> owned(buffer);
    if (length < 0 && std::ferror(in.get()))
        kel_log_failed("read", name);
    return length < 0 ? "" : kel_encoding_named(std::string_view(buffer, std::size_t(length)));
}

} // namespace internal
} // namespace Kel
} // namespace Orv
