// Orv::Error::Exception and Orv::Error::Severe.
#include "basalt/exception.hpp"

#include "syslog.hpp"

namespace Orv {
namespace Error {

// Without a file no location is kept, so report then names no place. Later addLocation calls add
// places behind the first.
Exception::Exception(int code, const char *message, const char *file, int line, int kind)
    : m_code(code), m_kind(kind), m_message(message ? message : "") {
    if (file)
        addLocation(file, line);
}

Exception::~Exception() = default;

const char *Exception::what() const noexcept {
    return m_message.c_str();
}

void Exception::addLocation(const char *file, int line) {
    m_locations.push_back(SourceLocation{file ? file : "", line});
}

// Each handling step is kept on the exception and also recorded through syslog; endHandling
// records a closing step with no place.
void Exception::startHandling(const char *file, int line, int mode) {
    HandlingStep step{true, file ? file : "", line, mode};
    m_handling.push_back(step);
    basalt::syslog::RecordHandling(
        basalt_test::HandlingRecord{m_code, true, step.file, line, mode});
}

void Exception::endHandling(int mode) {
    m_handling.push_back(HandlingStep{false, std::string(), 0, mode});
    basalt::syslog::RecordHandling(
        basalt_test::HandlingRecord{m_code, false, std::string(), 0, mode});
}

// The report names the code, the message when it is not empty, and the first location kept, which
// is the one the constructor added.
void Exception::report() const {
    std::string text = "code " + std::to_string(m_code);
    if (!m_message.empty())
        text += ": " + m_message;
    const SourceLocation *where = m_locations.empty() ? nullptr : &m_locations.front();
    basalt::syslog::AddReport(basalt_test::ReportKind::Error, where ? where->file.c_str() : "",
                              where ? where->line : 0, text);
}

// Throws a copy of the matching kind: Severe when the kind is KindSevere, otherwise a plain
// Exception.
void Exception::reThrow() const {
    if (m_kind == KindSevere)
        throw Severe(*this);
    throw Exception(*this);
}

Severe::Severe(int code, const char *message, const char *file, int line)
    : Exception(code, message, file, line, KindSevere) {}

Severe::Severe(const Exception &error) : Exception(error) {}

// A basalt exception keeps its code, message and places. Any other std::exception becomes a Severe
// with ConvertedCode, its what() text and no location.
Severe Severe::Convert(const std::exception &error) {
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return Severe(*own);
    const char *text = error.what();
    return Severe(ConvertedCode, text ? text : "", nullptr, 0);
}

} // namespace Error
} // namespace Orv
