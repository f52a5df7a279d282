// A disk that fills up: the body runs in a child process whose files may
// not grow beyond a size (the signal that would end it is ignored, so a
// write past the limit fails as on a full disk). A device such as /dev/full
// is never used: a writer that renames over its target would replace it.
#ifndef KELCORE_TESTS_AUTOTEST_FULL_DISK_HPP
#define KELCORE_TESTS_AUTOTEST_FULL_DISK_HPP

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

// The body's answer (0 to 125) from the child, or -1 when the child did not
// end normally.
template <class Body> int RunOnFullDisk(rlim_t bytes, Body body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
        const int answer = body();
        std::fflush(nullptr);
        _exit(answer);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

#endif
