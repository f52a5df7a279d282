#ifndef QXOPEN_QXEXCEPTION_HXX
#define QXOPEN_QXEXCEPTION_HXX

namespace QXOpen {

class QXException
{
public:
    void AssertErrorCode(int) const {}
};

} // namespace QXOpen

#endif
