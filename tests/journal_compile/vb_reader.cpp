/*
 * Runs the Python checker on a Visual Basic file and turns what it prints into a VbReading. Its
 * standard error becomes faults, the not-read line and the unchecked-calls flag; its standard
 * output becomes the UTF-16 strings the code spells. ReadVisualBasic wraps bare statements in a
 * module and a Sub, writes them to a temporary UTF-8 file and checks that file the same way.
 */
#include "vb_reader.hpp"

#include "shell_text.hpp"
#include "support/utf8.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// "s" and four hex digits per code unit, as the checker prints a string.
bool ParseStubString(const std::string &line, std::u16string &units) {
    // A line is "s" followed by a multiple of four hex digits, and "s" alone is an empty string
    // with no units. For example, "s00410042" gives the units 0x0041 and 0x0042.
    if (line.empty() || line[0] != 's' || (line.size() - 1) % 4 != 0)
        return false;
    for (size_t i = 1; i < line.size(); i += 4) {
        char *end = nullptr;
        const std::string digits = line.substr(i, 4);
        const unsigned long unit = std::strtoul(digits.c_str(), &end, 16);
        // strtoul stops at the first byte that is not a hex digit, so a piece such as "00g1"
        // leaves end short of the terminator and the whole line is rejected.
        if (*end != '\0')
            return false;
        units += static_cast<char16_t>(unit);
    }
    return true;
}

std::string Utf8Of(const std::u32string &text) {
    std::string out;
    for (char32_t c : text)
        AppendUtf8(out, c);
    return out;
}

} // namespace

VbReading CheckVisualBasicJournal(const std::string &path) {
    VbReading reading;
    const std::string out = path + ".vbcheck.out", err = path + ".vbcheck.err";
    const std::string command = Quote(KEL_JC_PYTHON) + " " + Quote(KEL_JC_VBCHECK) + " --strings " +
                                Quote(path) + " >" + Quote(out) + " 2>" + Quote(err);
    const int status = std::system(command.c_str());
    // A checker ended by a signal gets status -1; otherwise the status is its exit code, which the
    // tests read as 0, 1 or 3.
    reading.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string prefix = path + ": ";
    const std::string unchecked = "members, arguments and calls were not checked";
    for (std::string line : Lines(ReadAll(err))) {
        // A line may start with the file's path and a colon. That prefix is cut so the kinds below
        // are matched on the message alone.
        if (line.compare(0, prefix.size(), prefix) == 0)
            line = line.substr(prefix.size());
        if (line.compare(0, unchecked.size(), unchecked) == 0)
            reading.calls_unchecked = true;
        else if (line.compare(0, 22, "vbcheck cannot check l") == 0)
            reading.not_read = line;
        else
            reading.faults.push_back(line);
    }
    for (const std::string &line : Lines(ReadAll(out))) {
        std::u16string units;
        if (ParseStubString(line, units))
            reading.strings.push_back(units);
        else
            reading.faults.push_back("the checker printed " + line);
    }
    // A failing command that printed nothing recognised still leaves a fault, so a checker that
    // could not run is not read as a clean journal. The status named here is the raw value
    // std::system answered.
    if (status != 0 && reading.faults.empty() && reading.not_read.empty())
        reading.faults.push_back("`" + command + "` failed with status " + std::to_string(status));
    // The two output files are removed whatever the outcome; the checked file itself is left in
    // place.
    std::remove(out.c_str());
    std::remove(err.c_str());
    return reading;
}

VbReading ReadVisualBasic(const std::u32string &statements) {
    // The checker reads whole journals: the statements go inside a Sub.
    const std::u32string text =
        U"Module M\r\nSub Main\r\n" + statements + U"\r\nEnd Sub\r\nEnd Module\r\n";
    char pattern[] = "/tmp/kel_vb_reading_XXXXXX";
    // mkstemp replaces the XXXXXX in pattern and creates the file. The descriptor is closed at
    // once and the file is reopened as a binary stream, so the UTF-8 bytes are written unchanged.
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        // Without a temporary file, the reading holds one fault and the default status 0.
        VbReading failed;
        failed.faults.push_back("no temporary file");
        return failed;
    }
    close(fd);
    {
        std::ofstream file(pattern, std::ios::binary);
        file << Utf8Of(text);
    }
    VbReading reading = CheckVisualBasicJournal(pattern);
    std::remove(pattern);
    return reading;
}
