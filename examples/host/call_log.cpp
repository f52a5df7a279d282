/*
 * Builds a call log as text in memory and writes it to a file in one go: Call appends one line per
 * call, numbering its subject through Object, while the static encoders turn ints, doubles and
 * strings into the tokens passed as inputs.
 */
#include "call_log.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "basalt/sm.h"
#include "basalt/text.h"

void CallLog::Call(const std::string &member, unsigned subject,
                   const std::vector<std::string> &inputs) {
    m_text += member + " " + Object(subject);
    for (const std::string &input : inputs)
        m_text += " " + input;
    m_text += "\n";
}

bool CallLog::Write(const std::string &path) const {
    std::ofstream out(path, std::ios::binary);
    out << m_text;
    return static_cast<bool>(out.flush());
}

std::string CallLog::Object(unsigned tag) {
    // Linear search keeps numbers stable: tags 40, 9, 40 give "#1", "#2", "#1".
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i] == tag)
            return "#" + std::to_string(i + 1);
    }
    m_objects.push_back(tag);
    return "#" + std::to_string(m_objects.size());
}

std::string CallLog::Int(int value) { return std::to_string(value); }

// Every NaN as the quiet NaN: a journal writes a NaN without its sign and
// payload.
std::string CallLog::Double(double value) {
    if (value != value)
        return "d7ff8000000000000";
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[24];
    // Sixteen zero-padded hex digits; 2.5 gives "d4004000000000000".
    std::snprintf(text, sizeof text, "d%016llx", static_cast<unsigned long long>(bits));
    return text;
}

std::string CallLog::String(const std::string &utf8) {
    std::string out = "s";
    int count = 0;
    unsigned short *units = TEXT_utf8_to_utf16(utf8.c_str(), &count);
    char unit[8];
    for (int i = 0; i < count; ++i) {
        // Four hex digits per UTF-16 unit, so "ü" gives "00fc".
        std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(units[i]));
        out += unit;
    }
    // The units come from the storage manager and are released here.
    SM_free(units);
    return out;
}
