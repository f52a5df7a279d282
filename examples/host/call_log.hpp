// The calls the host made while a journal recorded, one line per call in the
// form the journal stubs of bindgen print them when the journal runs:
// "<Class>.<Member>[:get|:set] <subject> <input>...". Objects are numbered
// in the order the log first meets them; a double is "d" and its 64 bits in
// hex, a string "s" and its UTF-16 code units in hex.
#ifndef EXAMPLE_HOST_CALL_LOG_HPP
#define EXAMPLE_HOST_CALL_LOG_HPP

#include <string>
#include <vector>

class CallLog {
public:
    void Call(const std::string &member, unsigned subject,
              const std::vector<std::string> &inputs = {});
    bool Write(const std::string &path) const;

    std::string Object(unsigned tag);
    static std::string Int(int value);
    static std::string Double(double value);
    static std::string String(const std::string &utf8);

private:
    std::vector<unsigned> m_objects;
    std::string m_text;
};

#endif
