// The error classes of the system-services library. ERROR_raise and its
// siblings (basalt/error.h) throw them; callers catch std::exception and turn
// anything that is not one of these into a Severe error with Severe::Convert.
#ifndef BASALT_EXCEPTION_HPP
#define BASALT_EXCEPTION_HPP

#include <exception>
#include <string>
#include <vector>

#include "basalt/export.h"

namespace Orv {
namespace Error {

struct SourceLocation {
    std::string file;
    int line = 0;
};

// One step of an error's handling: started with a location and a mode, or
// ended with a mode. Callers use modes 0, 2 and 8; the error only records them.
struct HandlingStep {
    bool started = false;
    std::string file;
    int line = 0;
    int mode = 0;
};

class BASALT_API Exception : public std::exception {
public:
    // The kind of an error: 1 for a severe error (ERROR_severe, converted
    // standard exceptions), 2 for an error raised with ERROR_raise or
    // ERROR_exception.
    enum Kind { KindSevere = 1, KindRaised = 2 };

    // A null file or message is taken as empty; a null file adds no location.
    Exception(int code, const char *message, const char *file, int line, int kind = KindRaised);
    Exception(const Exception &) = default;
    Exception &operator=(const Exception &) = default;
    ~Exception() override;

    // The message; empty when the error was raised without one.
    const char *what() const noexcept override;

    int askCode() const { return m_code; }
    int askKind() const { return m_kind; }
    const std::string &askMessage() const { return m_message; }

    // Source locations the error passed through, the raising one first.
    void addLocation(const char *file, int line);
    const std::vector<SourceLocation> &askLocations() const { return m_locations; }

    // Handling of a caught error: started with the handler's location and a
    // mode, ended with a mode. Each step is kept with the error and in the
    // process-wide record that tests read (basalt/testing_error.h).
    void startHandling(const char *file, int line, int mode);
    void endHandling(int mode);
    const std::vector<HandlingStep> &askHandlingLog() const { return m_handling; }

    // The operation a wrapper runs for an error whose code is above 65: the
    // error is reported to the system log (one line with code, message and
    // raising location) and recorded as a report of kind Error.
    void report() const;

    // Throws a copy of this error again. The copy's dynamic type follows the
    // kind (Severe for kind 1, Exception otherwise), so that the code, the
    // message, the locations and the handling log all survive the rethrow.
    [[noreturn]] void reThrow() const;

private:
    int m_code;
    int m_kind;
    std::string m_message;
    std::vector<SourceLocation> m_locations;
    std::vector<HandlingStep> m_handling;
};

class BASALT_API Severe : public Exception {
public:
    // Code given to a standard exception that is not a basalt error. It is
    // never 0 and lies above 65, so that callers treat it as a real error.
    static constexpr int ConvertedCode = 2001;

    Severe(int code, const char *message, const char *file, int line);
    // Takes a basalt error as it is: code, message, kind, locations and
    // handling log are kept.
    explicit Severe(const Exception &error);

    // A basalt error keeps everything it carries; any other standard
    // exception becomes a severe error with ConvertedCode and its what() text.
    static Severe Convert(const std::exception &error);
};

} // namespace Error
} // namespace Orv

#endif
