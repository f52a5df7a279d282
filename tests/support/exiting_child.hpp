// Runs a host that ends its own process (a worker calling exit()) in a child,
// and times that end: the host tells the parent, through a pipe, the moment
// its exit begins, and the parent measures from there to the child's end.
// A child that has not ended within the limit is killed: an exit that waits
// for ever fails the test instead of holding it.
#ifndef KELCORE_TESTS_SUPPORT_EXITING_CHILD_HPP
#define KELCORE_TESTS_SUPPORT_EXITING_CHILD_HPP

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace kel_test {

struct ChildEnd {
    // The wait status, or -1 when the child was killed at the limit.
    int status = -1;
    // From the moment the host said its exit begins to the child's end; the
    // whole run when it never said so.
    std::chrono::milliseconds after_exit{0};
};

// Runs host in a child; host is given the descriptor on which it writes one
// byte just before its exit begins (from any thread), and never returns.
inline ChildEnd RunExitingHost(const std::function<void(int exiting)> &host,
                               std::chrono::seconds limit) {
    ChildEnd end;
    int channel[2];
    if (pipe(channel) != 0)
        return end;
    const pid_t child = fork();
    if (child < 0)
        return end;
    if (child == 0) {
        close(channel[0]);
        host(channel[1]);
        _exit(4); // not reached: the host ends the process
    }
    close(channel[1]);
    auto exit_began = std::chrono::steady_clock::now();
    const auto deadline = exit_began + limit;
    bool said = false;
    const auto hear = [&] {
        pollfd readable{channel[0], POLLIN, 0};
        char byte;
        if (!said && poll(&readable, 1, 1) == 1 && read(channel[0], &byte, 1) == 1) {
            said = true;
            exit_began = std::chrono::steady_clock::now();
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
        if (said)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    hear(); // an end quicker than the parent's look
    close(channel[0]);
    end.status = status;
    end.after_exit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - exit_began);
    return end;
}

// The host's side: says that its exit begins, then exits.
[[noreturn]] inline void SayAndExit(int exiting) {
    const char byte = 'x';
    if (write(exiting, &byte, 1) != 1)
        _exit(5);
    std::exit(0);
}

} // namespace kel_test

#endif
