// The host's callback classes, as far as the library relies on them: a
// polymorphic base that can be cloned and compared, and one template per
// arity whose const invoke calls the callback. Methods that take callbacks
// receive them by const reference; a clone belongs to whoever asked for it.
#ifndef QXOPEN_CALLBACK_HPP
#define QXOPEN_CALLBACK_HPP

namespace QXOpen {

class BaseCallback {
public:
    BaseCallback() = default;
    BaseCallback(const BaseCallback &) = default;
    BaseCallback &operator=(const BaseCallback &) = default;
    virtual ~BaseCallback() {}

    // A new copy of this callback, or null when none could be made.
    virtual BaseCallback *clone() const = 0;
    // True when other calls the same thing.
    virtual bool equals(const BaseCallback &other) const = 0;
};

template <class R> class Callback0 : public BaseCallback {
public:
    virtual R invoke() const = 0;
};

template <class R, class A1> class Callback1 : public BaseCallback {
public:
    virtual R invoke(A1 a1) const = 0;
};

template <class R, class A1, class A2> class Callback2 : public BaseCallback {
public:
    virtual R invoke(A1 a1, A2 a2) const = 0;
};

template <class R, class A1, class A2, class A3> class Callback3 : public BaseCallback {
public:
    virtual R invoke(A1 a1, A2 a2, A3 a3) const = 0;
};

} // namespace QXOpen

#endif
