// Runs a host that ends its own process (a worker calling exit()) in a child,
// and times that end: the host tells the parent, through a pipe, the moment
// its exit begins, and the child's first exit handler (which runs last,
// after every handler and static destructor registered since, the library's
// own among them) tells it when the exit handlers are done. What a sanitizer
// does after them (a leak check) is not the host's exit and is not counted.
// A child that has not ended within the limit is killed: an exit that waits
// for ever fails the test instead of holding it.
#ifndef KELCORE_TESTS_SUPPORT_EXITING_CHILD_HPP
#define KELCORE_TESTS_SUPPORT_EXITING_CHILD_HPP

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace kel_test {

struct ChildEnd {
    // The wait status, or -1 when the child was killed at the limit.
    int status = -1;
    // From the moment the host said its exit begins to the end of its exit
    // handlers; the limit when either was never said.
    std::chrono::milliseconds after_exit{0};
};

// The child's end of the pipe.
inline int g_exit_channel = -1;

inline void Say(char what) {
    if (write(g_exit_channel, &what, 1) != 1)
        _exit(5);
}

// Runs host in a child; host never returns, and ends the process through
// SayAndExit (from any thread).
inline ChildEnd RunExitingHost(const std::function<void()> &host, std::chrono::seconds limit) {
    ChildEnd end;
    end.after_exit = limit;
    int channel[2];
    if (pipe(channel) != 0)
        return end;
    const pid_t child = fork();
    if (child < 0)
        return end;
    if (child == 0) {
        close(channel[0]);
        g_exit_channel = channel[1];
        std::atexit([] { Say('e'); });
        host();
        _exit(4); // not reached: the host ends the process
    }
    close(channel[1]);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::chrono::steady_clock::time_point began, handled;
    bool has_begun = false, has_handled = false;
    const auto hear = [&] {
        pollfd readable{channel[0], POLLIN, 0};
        char what;
        while (poll(&readable, 1, 1) == 1 && read(channel[0], &what, 1) == 1) {
            const auto now = std::chrono::steady_clock::now();
            if (what == 'x' && !has_begun) {
                has_begun = true;
                began = now;
            } else if (what == 'e' && has_begun) {
                has_handled = true;
                handled = now;
            }
        }
    };
    int status = -1;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            close(channel[0]);
            return end;
        }
        hear();
    }
    hear(); // what was said just before the end
    close(channel[0]);
    end.status = status;
    if (has_begun && has_handled)
        end.after_exit = std::chrono::duration_cast<std::chrono::milliseconds>(handled - began);
    return end;
}

// The host's side: says that its exit begins, then exits.
[[noreturn]] inline void SayAndExit() {
    Say('x');
    std::exit(0);
}

} // namespace kel_test

#endif
