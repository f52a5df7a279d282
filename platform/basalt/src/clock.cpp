// Timers over the process CPU clock and the monotonic clock; the date text.
#include "basalt/clock.h"

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/sm.h"
#include "basalt/testing_settings.h"

namespace {

// The largest timer id; the next create after it reuses id 1 and overwrites that timer's slot.
constexpr int kMaxTimers = 65535;

// Seconds from one clock sample: cpu is process CPU time, system is kernel time from getrusage,
// and elapsed is the monotonic clock. A timer's reading is the difference of two samples.
struct Reading {
    double cpu = 0;
    double system = 0;
    double elapsed = 0;
};

struct Timer {
    bool running = false;
    Reading start;
};

// All timer state under one mutex. fake and fake_now let tests replace the real clocks, and
// date_string, when set, replaces every text CLOCK_get_date_string would build.
struct Clock {
    std::mutex mutex;
    // Slot i holds timer id i + 1; grows up to kMaxTimers, then ids wrap.
    std::vector<Timer> timers;
    int last_id = 0;
    bool fake = false;
    Reading fake_now;
    std::optional<std::string> date_string;
};

Clock &clock_state() {
    static Clock *c = new Clock;
    return *c;
}

double seconds(const timespec &t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double seconds(const timeval &t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// A clock call that fails leaves its part at 0. Callers hold the lock, since fake and fake_now are
// read here.
Reading now(const Clock &c) {
    if (c.fake)
        return c.fake_now;
    Reading r;
    timespec t;
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) == 0)
        r.cpu = seconds(t);
    if (clock_gettime(CLOCK_MONOTONIC, &t) == 0)
        r.elapsed = seconds(t);
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        r.system = seconds(usage.ru_stime);
    return r;
}

} // namespace

// Ids go 1, 2, ... up to kMaxTimers, then start again at 1: with last_id 65535, 65535 % 65535 + 1
// gives 1, so the vector never grows past kMaxTimers slots. A timer created stopped has a zero
// start and reads zeros while running is false.
CLOCK_timer_t CLOCK_create_timer(bool start) {
    Clock &c = clock_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    int id = c.last_id % kMaxTimers + 1;
    c.last_id = id;
    if (static_cast<int>(c.timers.size()) < id)
        c.timers.resize(id);
    Timer &t = c.timers[id - 1];
    t.running = start;
    t.start = start ? now(c) : Reading();
    return static_cast<CLOCK_timer_t>(id);
}

// Fills values with cpu, system and elapsed seconds since the timer's start; only
// CLOCK_READ_SECONDS is accepted. Values are zeroed first, so each failure and each stopped timer
// leave zeros.
int CLOCK_read_timer(CLOCK_timer_t timer, int kind, double values[3]) {
    if (!values) {
        ERROR_internal(__FILE__, __LINE__, "CLOCK_read_timer: null values");
        return 1;
    }
    values[0] = values[1] = values[2] = 0;
    if (kind != CLOCK_READ_SECONDS) {
        ERROR_internal(__FILE__, __LINE__, "CLOCK_read_timer: reading kind %d is not supported",
                       kind);
        return 1;
    }
    Clock &c = clock_state();
    std::unique_lock<std::mutex> lock(c.mutex);
    // Id 0 and ids beyond every slot made so far are refused. A slot reused after wrapping reads
    // as the newest timer with that id.
    if (timer == 0 || timer > c.timers.size()) {
        lock.unlock();
        ERROR_internal(__FILE__, __LINE__, "CLOCK_read_timer: %u is not a timer",
                       static_cast<unsigned>(timer));
        return 1;
    }
    const Timer &t = c.timers[timer - 1];
    if (!t.running)
        return 0;
    Reading r = now(c);
    values[0] = r.cpu - t.start.cpu;
    values[1] = r.system - t.start.system;
    values[2] = r.elapsed - t.start.elapsed;
    return 0;
}

// When the conversion fails, the record is set to midnight, 1 January 1970, and 1 is answered.
int CLOCK_local_decoded_time(CLOCK_decoded_time_t *decoded) {
    if (!decoded) {
        ERROR_internal(__FILE__, __LINE__, "CLOCK_local_decoded_time: null record");
        return 1;
    }
    time_t seconds_now = time(nullptr);
    struct tm local;
    if (!localtime_r(&seconds_now, &local)) {
        *decoded = CLOCK_decoded_time_t{1970, 1, 1, 0, 0, 0};
        return 1;
    }
    decoded->year = local.tm_year + 1900;
    decoded->month = local.tm_mon + 1;
    decoded->day = local.tm_mday;
    decoded->hour = local.tm_hour;
    decoded->minute = local.tm_min;
    decoded->second = local.tm_sec;
    return 0;
}

char *CLOCK_get_date_string(const CLOCK_decoded_time_t *decoded, bool date_only) {
    if (!decoded) {
        ERROR_internal(__FILE__, __LINE__, "CLOCK_get_date_string: null record");
        return nullptr;
    }
    {
        Clock &c = clock_state();
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.date_string)
            return SM_string_copy(c.date_string->c_str());
    }
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char *month =
        decoded->month >= 1 && decoded->month <= 12 ? months[decoded->month - 1] : "???";
    if (date_only)
        return SM_sprintf("%02d-%s-%04d", decoded->day, month, decoded->year);
    return SM_sprintf("%02d-%s-%04d %02d:%02d:%02d", decoded->day, month, decoded->year,
                      decoded->hour, decoded->minute, decoded->second);
}

namespace basalt_test {

// The first switch to the fake clock zeroes fake_now and every timer's start, so later readings
// measure only what AdvanceClock adds; calling it again changes nothing.
void UseFakeClock() {
    Clock &c = clock_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.fake) {
        c.fake = true;
        c.fake_now = Reading();
        // Timers started on the real clock would read nonsense now.
        for (Timer &t : c.timers)
            t.start = Reading();
    }
}

// The system part of the fake reading is never advanced here, so fake timers read 0 system
// seconds.
void AdvanceClock(double cpu, double elapsed) {
    Clock &c = clock_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.fake_now.cpu += cpu;
    c.fake_now.elapsed += elapsed;
}

// A null text removes the override, and dates are built from the record again.
void SetDateString(const char *text) {
    Clock &c = clock_state();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (text)
        c.date_string = text;
    else
        c.date_string.reset();
}

} // namespace basalt_test
