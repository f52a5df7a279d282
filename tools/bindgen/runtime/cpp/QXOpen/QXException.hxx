#ifndef QXOPEN_QXEXCEPTION_HXX
#define QXOPEN_QXEXCEPTION_HXX

#include <string>

namespace QXOpen {

class QXException
{
public:
    QXException() = default;
    explicit QXException(const char *message) : m_message(message != nullptr ? message : "") {}

    void AssertErrorCode(int) const {}
    int ErrorCode() const { return 0; }
    const char *Message() const { return m_message.c_str(); }
    // A call that failed when recorded succeeds here (a stub fails no
    // call): the journal's catch block takes this exception.
    static void ThrowUnexpectedSuccess() { throw QXException(); }
    // The exception a journal's own checks throw (the history-mode check).
    static QXException Create(const char *message) { return QXException(message); }

private:
    std::string m_message;
};

} // namespace QXOpen

#endif
