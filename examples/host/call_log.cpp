#include "call_log.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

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
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i] == tag)
            return "#" + std::to_string(i + 1);
    }
    m_objects.push_back(tag);
    return "#" + std::to_string(m_objects.size());
}

std::string CallLog::Int(int value) { return std::to_string(value); }

std::string CallLog::Double(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[24];
    std::snprintf(text, sizeof text, "d%016llx", static_cast<unsigned long long>(bits));
    return text;
}

std::string CallLog::String(const std::string &utf8) {
    std::string out = "s";
    char unit[8];
    auto put = [&](unsigned u) {
        std::snprintf(unit, sizeof unit, "%04x", u);
        out += unit;
    };
    for (size_t i = 0; i < utf8.size();) {
        const unsigned c = static_cast<unsigned char>(utf8[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        unsigned cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += extra + 1;
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}
