// What was recorded, in the form the stubs of tools/bindgen/runtime
// log what they receive: one line per finished call, with its class, member,
// subject and inputs ("<Class>.<Member>[:get|:set] <subject> <input>...").
// Objects are numbered in the order the log first meets them, so a journal
// that hands the right objects to the right calls logs the same numbers;
// id-class values likewise ("i1", "i2"...), since the stubs make a value
// from its creator's inputs, not from the host's number.
#ifndef KELCORE_TESTS_JOURNAL_COMPILE_CALL_LOG_HPP
#define KELCORE_TESTS_JOURNAL_COMPILE_CALL_LOG_HPP

#include <string>
#include <vector>

class CallLog {
public:
    // Starts logging the calls that end while a journal records.
    void Begin();
    void End();

    const std::vector<std::string> &Lines() const { return m_lines; }
    // Every string input in the order the calls and their arguments came,
    // as UTF-16 code units (what a Visual Basic journal must spell).
    const std::vector<std::u16string> &Strings() const { return m_strings; }

    // The end-of-call callback's work on the current frame.
    void LogCurrentCall();
    // The next call to end is made on the object that the call being
    // written makes: the journal, and so its run, has it after that call.
    void PutNextAfterItsMaker() { m_hold_next = true; }

private:
    std::string Object(unsigned long long key);
    std::string IdValue(int value);

    std::vector<std::string> m_lines;
    std::vector<std::u16string> m_strings;
    std::vector<unsigned long long> m_objects;
    std::vector<int> m_ids;
    bool m_active = false;
    bool m_hold_next = false;
    std::string m_held;
};

// The log calls are being logged into, or null.
CallLog *ActiveCallLog();

// UTF-16 code units of UTF-8 bytes; a three-byte surrogate stands for
// itself, as the library reads it.
std::u16string Utf16Of(const std::string &utf8);
// "s" and four hex digits per code unit: how the stubs log a string.
std::string StubString(const std::u16string &units);

#endif
