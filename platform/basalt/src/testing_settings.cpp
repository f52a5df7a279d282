// Test hooks built on the public entries; the hooks that steer a family's
// own state live beside that state (settings, registry, callback, clock and
// zyxml sources).
#include "basalt/testing_settings.h"

#include <cstdlib>

#include "basalt/callback.h"

namespace basalt_test {

ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name ? name : "") {
    if (name_.empty())
        return;
    if (const char *old = getenv(name_.c_str()))
        saved_ = old;
    if (value)
        setenv(name_.c_str(), value, 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (name_.empty())
        return;
    if (saved_)
        setenv(name_.c_str(), saved_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

int EnsureReason(const char *name) {
    return CALLBACK_add_reason(name);
}

void CallReason(const char *name, const void *data) {
    int reason = CALLBACK_ask_reason_number(name);
    if (reason != 0)
        CALLBACK_call_list(reason, data);
}

} // namespace basalt_test
