// Callback adapters: managed callers pass plain C function pointers where a
// bound method takes a host callback object. A guarded entry wraps each
// pointer in an adapter on its own stack. After every call through the
// pointer the adapter lets the engine raise an exception that the managed
// side left behind.
#ifndef KELCORE_CALLBACK_ADAPTERS_HPP
#define KELCORE_CALLBACK_ADAPTERS_HPP

#include <new>
#include <type_traits>
#include <typeinfo>

#include "kelcore/export.h"
#include "qxopen/callback.hpp"

// Raises error 999 "Exception in callback: %s" while the managed side has
// left the message of an exception thrown inside a callback.
KEL_API void KEL_check_for_exception();

namespace Orv {
namespace Kel {
namespace Bind {

// KEL_check_for_exception, when the library has the managed-side services.
KEL_API void CheckCallbackException();
// Raises 3520011 "Null object not allowed": the adapter was given no
// function, so there is nothing to call.
[[noreturn]] KEL_API void RaiseNullCallback();

template <class R, class... A> struct CallbackBase;
template <class R> struct CallbackBase<R> {
    typedef QXOpen::Callback0<R> type;
};
template <class R, class A1> struct CallbackBase<R, A1> {
    typedef QXOpen::Callback1<R, A1> type;
};
template <class R, class A1, class A2> struct CallbackBase<R, A1, A2> {
    typedef QXOpen::Callback2<R, A1, A2> type;
};
template <class R, class A1, class A2, class A3> struct CallbackBase<R, A1, A2, A3> {
    typedef QXOpen::Callback3<R, A1, A2, A3> type;
};

// What every adapter answers besides its callback: whether it was given a
// function. One that was not (replay builds such adapters) raises instead
// of calling, so nothing it is handed is ever taken.
class AdapterFunction {
public:
    virtual bool HasFunction() const = 0;

protected:
    ~AdapterFunction() = default;
};

// False for an adapter given no function; true for any other callback.
inline bool CallsSomething(const QXOpen::BaseCallback &callback) {
    const auto *adapter = dynamic_cast<const AdapterFunction *>(&callback);
    return adapter == nullptr || adapter->HasFunction();
}

// The adapter Derived (a class of its own, so that equality can tell adapters
// of different methods apart) over a function R(A...). Its one field is the
// function pointer. An adapter without a function raises instead of calling;
// replay builds such adapters, since a recorded call has no callback.
template <class Derived, class R, class... A>
class CallbackAdapter : public CallbackBase<R, A...>::type, public AdapterFunction {
public:
    typedef R (*Function)(A...);

    explicit CallbackAdapter(Function function) : m_function(function) {}
    CallbackAdapter(const CallbackAdapter &) = default;
    CallbackAdapter &operator=(const CallbackAdapter &) = default;

    QXOpen::BaseCallback *clone() const override {
        return new (std::nothrow) Derived(m_function);
    }

    bool equals(const QXOpen::BaseCallback &other) const override {
        if (typeid(other) != typeid(*this))
            return false;
        return static_cast<const CallbackAdapter &>(other).m_function == m_function;
    }

    R invoke(A... args) const override {
        if (m_function == nullptr)
            RaiseNullCallback();
        if constexpr (std::is_void_v<R>) {
            m_function(args...);
            CheckCallbackException();
        } else {
            R result = m_function(args...);
            CheckCallbackException();
            return result;
        }
    }

    Function function() const { return m_function; }
    bool HasFunction() const override { return m_function != nullptr; }

private:
    Function m_function;
};

} // namespace Bind
} // namespace Kel
} // namespace Orv

#endif
