// What the generated C++ stubs stand on: the base classes of the host's
// automation classes, its string class, and the log every stub member
// writes one line to, in the form the C# and Java stubs write alike:
// "<Class>.<Member>[:get|:set] <subject> <input>...". Objects are numbered
// in the order the log first meets them; doubles are their bits; strings
// their UTF-16 code units in hex (bytes that are not UTF-8 show as "?xx").
#ifndef QXOPEN_STUB_RUNTIME_HXX
#define QXOPEN_STUB_RUNTIME_HXX

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <QXOpen/QXException.hxx>

namespace QXOpen {

class QXString
{
public:
    enum Encoding { Locale = 0, UTF8 = 1 };

    QXString() = default;
    QXString(const char *text) : m_bytes(text != nullptr ? text : ""), m_null(text == nullptr) {}
    QXString(const char *text, Encoding) : QXString(text) {}

    const std::string &Bytes() const { return m_bytes; }
    bool IsNull() const { return m_null; }

private:
    std::string m_bytes;
    bool m_null = false;
};

class TaggedObject;

class Object
{
public:
    virtual ~Object() = default;
    // An object that existed before the journal, found by its sid in this
    // object (see Stub::Find).
    TaggedObject *Find(const QXString &sid);
    TaggedObject *FindObject(const QXString &sid) { return Find(sid); }
    // The test log of an autotest journal is the host's: nothing is logged.
    void PrintTestData(const QXString &, int) {}
};

class TaggedObject : public Object {};
class TransientObject : public Object {};

// The session's log file: a journal recorded with autotest on writes its
// comments as lines of it. Nothing is logged.
class StubLogFile
{
public:
    void WriteLine(const QXString &) {}
};

// A value of an id class. The journal writes one as a call of its creator
// (Stub::Made), which makes the value its inputs name: the same inputs the
// same value. A value the stubs answer otherwise is a value of its own.
class IdObject : public Object
{
public:
    int id = 0;
    // The creator and its inputs, as logged; empty for a value of its own.
    std::string key;
};

template <class T> class IdCollection
{
public:
    T *Find(int id)
    {
        T *found = new T();
        found->id = id;
        found->key = std::string(typeid(T).name()) + ".Find " + std::to_string(id);
        return found;
    }
};

// What a journal calls on its session besides the described members: the
// undo marks, test output and log file of an autotest journal. They are the
// library's own statements, not calls the host made, so they log nothing.
class BaseSession : public TaggedObject
{
public:
    enum LibraryUnloadOption {
        LibraryUnloadOptionImmediately = 0,
        LibraryUnloadOptionAtTermination = 1,
        LibraryUnloadOptionExplicitly = 2
    };
    enum MarkVisibility { MarkVisibilityInvisible = 0, MarkVisibilityVisible = 1 };
    using UndoMarkId = unsigned int;

    UndoMarkId SetUndoMark(MarkVisibility, const QXString &) { return ++m_marks; }
    void UndoToMark(UndoMarkId, const QXString &) {}
    void DeleteUndoMark(UndoMarkId, const QXString &) {}
    void SetTestOutput(const QXString &, int) {}
    void CloseTestOutput() {}
    void CompareTestOutput(const QXString &, const QXString &) {}
    StubLogFile *LogFile() { return &m_logFile; }

private:
    UndoMarkId m_marks = 0;
    StubLogFile m_logFile;
};

namespace Stub {

inline std::string Number(const void *key)
{
    static std::map<const void *, int> seen;
    auto found = seen.find(key);
    if (found == seen.end())
        found = seen.emplace(key, static_cast<int>(seen.size()) + 1).first;
    return "#" + std::to_string(found->second);
}

// Whether the object a member is called on is missing. A call through a
// null pointer is undefined, so a compiler takes `this` for an object and
// may drop a plain test of it; a test of a volatile copy stays.
inline bool IsNull(const void *p)
{
    const void *volatile copy = p;
    return copy == nullptr;
}

// Objects are told apart by their most derived object, so an interface
// pointer and a class pointer to one object are one object.
template <class T> std::string Obj(const T *p)
{
    return IsNull(p) ? "null" : Number(dynamic_cast<const void *>(p));
}
// The subject of a static method.
inline std::string Obj(std::nullptr_t) { return "-"; }

inline std::string Int(int v) { return std::to_string(v); }
inline std::string Bool(bool v) { return v ? "T" : "F"; }

// A double's 64 bits; every NaN as the quiet NaN, since a journal writes a
// NaN without its sign and payload.
inline std::string Dbl(double v)
{
    if (v != v)
        return "d7ff8000000000000";
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char text[24];
    std::snprintf(text, sizeof text, "d%016llx", static_cast<unsigned long long>(bits));
    return text;
}

inline std::string Str(const QXString &s)
{
    if (s.IsNull())
        return "null";
    const std::string &b = s.Bytes();
    std::string out = "s";
    char unit[8];
    auto put = [&](unsigned u) {
        std::snprintf(unit, sizeof unit, "%04x", u);
        out += unit;
    };
    for (size_t i = 0; i < b.size();) {
        const unsigned c = static_cast<unsigned char>(b[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        unsigned cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra >= 0 && i + extra < b.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned cc = static_cast<unsigned char>(b[i + k]);
            ok = (cc >> 6) == 2;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            std::snprintf(unit, sizeof unit, "?%02x", c);
            out += unit;
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp); // three-byte surrogates stand for themselves
        }
    }
    return out;
}

// An id-class value: numbered in the order the log first meets it, as the
// host's log numbers the values it was given, so that the values the host
// told apart are told apart here.
inline std::string Id(const IdObject *o)
{
    static std::map<std::string, int> seen;
    if (o == nullptr)
        return "null";
    char own[32];
    std::snprintf(own, sizeof own, "@%p", static_cast<const void *>(o));
    const std::string key = o->key.empty() ? std::string(own) : o->key;
    auto found = seen.find(key);
    if (found == seen.end())
        found = seen.emplace(key, static_cast<int>(seen.size()) + 1).first;
    return "i" + std::to_string(found->second);
}

// The value a creator makes: the one its label and inputs name. Logs
// nothing: the host made no such call.
template <class T, class... Inputs> T *Made(T *value, const std::string &label, const Inputs &...inputs)
{
    value->key = label;
    ((value->key += " " + std::string(inputs)), ...);
    return value;
}

// A variant of a C++ journal has no value the stub can read.
inline std::string Var(const Object &) { return "v?"; }

inline std::string Join(const std::vector<std::string> &items, const char *open, const char *close)
{
    std::string out = open;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += items[i];
    }
    return out + close;
}

inline std::string Rec(std::initializer_list<std::string> fields)
{
    return Join(std::vector<std::string>(fields), "{", "}");
}

template <class V, class F> std::string Arr(const V &values, F each)
{
    std::vector<std::string> items;
    for (const auto &v : values)
        items.push_back(each(v));
    return Join(items, "[", "]");
}

// The length of the arrays the stubs answer: the journal indexes them as
// far as the host's answers went, which the stubs cannot know.
// KELCORE_STUB_ARRAY_LENGTH sets it (default 1024).
inline int ArrayLength()
{
    static const int length = [] {
        const char *text = std::getenv("KELCORE_STUB_ARRAY_LENGTH");
        if (text == nullptr || *text == '\0')
            return 1024;
        char *end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (*end != '\0' || n < 0 || n > 1000000000L)
            throw std::runtime_error(std::string("KELCORE_STUB_ARRAY_LENGTH is not a length: ") + text);
        return static_cast<int>(n);
    }();
    return length;
}

template <class T> std::vector<T *> NewArray(int n)
{
    std::vector<T *> values;
    for (int i = 0; i < n; ++i)
        values.push_back(new T());
    return values;
}

template <class T> T *Singleton()
{
    static T *instance = new T();
    return instance;
}

// The sid and table class of the last object found by its sid.
inline std::pair<std::string, std::string> &LastFound()
{
    static std::pair<std::string, std::string> last;
    return last;
}

// Stops the journal at a member (<Class>.<Member>) called on no object. A
// journal casts what it finds (dynamic_cast) to the class the object had
// when it was recorded: a table that gives the sid another class makes the
// cast null, and the next call, a Find in it included, is made on no object.
[[noreturn]] inline void CalledOnNoObject(const std::string &label)
{
    const std::string cls = label.substr(0, label.rfind('.'));
    std::string text = label + " is called on no object";
    if (!LastFound().first.empty())
        text += ": Find(\"" + LastFound().first + "\") answered a " + LastFound().second +
                " (the class KELCORE_STUB_OBJECTS gives the sid), which the journal casts to " +
                cls + ": correct the class of \"" + LastFound().first + "\" there";
    throw std::runtime_error(text);
}

inline void Log(const char *label, const std::string &subject,
                std::initializer_list<std::string> inputs)
{
    if (subject == "null")
        CalledOnNoObject(label);
    std::string line = label;
    line += ' ';
    line += subject;
    for (const std::string &input : inputs) {
        line += ' ';
        line += input;
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

// The stubs' classes by journal name (the generated stubs register each).
using Maker = TaggedObject *(*)();
inline std::map<std::string, Maker> &Makers()
{
    static std::map<std::string, Maker> makers;
    return makers;
}
inline bool Register(const char *journal_class, Maker make)
{
    Makers()[journal_class] = make;
    return true;
}

// The file named by KELCORE_STUB_OBJECTS: "<journal class> <sid>" a line.
inline const std::map<std::string, std::string> &Existing()
{
    static const std::map<std::string, std::string> existing = [] {
        std::map<std::string, std::string> table;
        std::map<std::string, int> line_of;
        const char *path = std::getenv("KELCORE_STUB_OBJECTS");
        if (path == nullptr || *path == '\0')
            return table;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error(std::string("KELCORE_STUB_OBJECTS: ") + path + " cannot be read");
        // "<journal class> <sid>" a line, separated by any white space;
        // blank lines and lines starting with # are skipped.
        const char *const white = " \t\r\n\v\f";
        int n = 0;
        for (std::string line; std::getline(in, line);) {
            ++n;
            const size_t start = line.find_first_not_of(white);
            if (start == std::string::npos || line[start] == '#')
                continue;
            line = line.substr(start, line.find_last_not_of(white) + 1 - start);
            const size_t blank = line.find_first_of(white);
            const size_t sid_at = blank == std::string::npos ? blank : line.find_first_not_of(white, blank);
            if (sid_at == std::string::npos)
                throw std::runtime_error(std::string("KELCORE_STUB_OBJECTS: ") + path + " line " +
                                         std::to_string(n) +
                                         ": a class without a sid (\"<journal class> <sid>\" a line)");
            const std::string sid = line.substr(sid_at);
            if (!line_of.emplace(sid, n).second)
                throw std::runtime_error(std::string("KELCORE_STUB_OBJECTS: ") + path +
                                         " lists the sid \"" + sid + "\" twice (lines " +
                                         std::to_string(line_of[sid]) + " and " + std::to_string(n) + ")");
            table[sid] = line.substr(0, blank);
        }
        return table;
    }();
    return existing;
}

// The object of the sid in the context: one object per context and sid, of
// the class that KELCORE_STUB_OBJECTS gives the sid. Logs nothing: finding
// is not a call the host made. A stub class finds through its own member,
// which names it (<Class>.Find) when it is called on no object.
inline TaggedObject *Find(const Object *context, const QXString &sid, const char *member = nullptr)
{
    if (member != nullptr && IsNull(context))
        CalledOnNoObject(member);
    static std::map<std::pair<const void *, std::string>, TaggedObject *> found;
    const std::pair<const void *, std::string> key(dynamic_cast<const void *>(context), sid.Bytes());
    auto at = found.find(key);
    auto named = Existing().find(sid.Bytes());
    if (named != Existing().end())
        LastFound() = {sid.Bytes(), named->second};
    if (at != found.end())
        return at->second;
    if (named == Existing().end())
        throw std::runtime_error("Find(\"" + sid.Bytes() +
                                 "\"): no object of this sid is known; list it as \"<journal class> " +
                                 sid.Bytes() + "\" in the file KELCORE_STUB_OBJECTS names");
    auto maker = Makers().find(named->second);
    if (maker == Makers().end())
        throw std::runtime_error("Find(\"" + sid.Bytes() + "\"): " + named->second +
                                 " is no tagged class of the stubs");
    return found[key] = maker->second();
}

} // namespace Stub

inline TaggedObject *Object::Find(const QXString &sid) { return Stub::Find(this, sid); }

} // namespace QXOpen

#endif
