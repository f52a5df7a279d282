#ifndef QXOPEN_QXEXCEPTION_HXX
#define QXOPEN_QXEXCEPTION_HXX

namespace QXOpen {

class QXException
{
public:
    void AssertErrorCode(int) const {}
    int ErrorCode() const { return 0; }
    // A call that failed when recorded succeeds here (a stub fails no
    // call): the journal's catch block takes this exception.
    static void ThrowUnexpectedSuccess() { throw QXException(); }
};

} // namespace QXOpen

#endif
