// Runs a step of a test in a child process, so that what the step changes in
// the process (resource limits, the system log, the environment) ends with
// it. A full disk is simulated with a file-size limit: a write past it fails
// with EFBIG as a write to a full disk fails with ENOSPC. No device is used
// (tests run as root, and a writer that renames over its target would
// replace a device node).
#ifndef KELCORE_TESTS_SUPPORT_CHILD_PROCESS_HPP
#define KELCORE_TESTS_SUPPORT_CHILD_PROCESS_HPP

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

namespace kel_test {

constexpr long kNoFileSizeLimit = -1;

// From now on no file of this process grows past bytes: a full disk. For a
// child process only.
inline bool LimitFileSize(long bytes) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return false;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The unprivileged user and group tests drop to (nobody, nogroup).
constexpr unsigned kNobody = 65534;

// From now on this process is the unprivileged user, in its own group only:
// a permission a file or folder withholds is then really withheld (tests
// run as root, which ignores most of them). For a child process only.
inline bool BecomeNobody() {
    return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

// A child running a step, and the pipe its verdict comes through.
struct Child {
    pid_t pid = -1;
    int verdict = -1;
    std::string failure; // why there is no child
};

// Starts step in a child whose files can grow to at most file_size_limit
// bytes (SIGXFSZ ignored, so that the write fails instead of the process).
inline Child StartInChild(const std::function<std::string()> &step,
                          long file_size_limit = kNoFileSizeLimit) {
    Child started;
    int channel[2];
    if (pipe(channel) != 0) {
        started.failure = "no pipe to a child";
        return started;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        started.failure = "no child process";
        return started;
    }
    if (child == 0) {
        close(channel[0]);
        std::string verdict;
        if (file_size_limit >= 0 && !LimitFileSize(file_size_limit))
            verdict = "the file-size limit could not be set";
        if (verdict.empty()) {
            try {
                verdict = step();
            } catch (const std::exception &error) {
                verdict = std::string("exception: ") + error.what();
            } catch (...) {
                verdict = "exception";
            }
        }
        // A pipe is no file: its writes pass the limit.
        for (size_t done = 0; done < verdict.size();) {
            const ssize_t n = write(channel[1], verdict.data() + done, verdict.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        _exit(0); // no exit handlers, no test framework: the parent goes on
    }
    close(channel[1]);
    started.pid = child;
    started.verdict = channel[0];
    return started;
}

// Waits for the child's end. Answers "" when its step answered "",
// otherwise what it answered or how the child ended.
inline std::string VerdictOf(const Child &child) {
    if (child.pid < 0)
        return child.failure;
    std::string verdict;
    char buffer[4096];
    ssize_t n;
    while ((n = read(child.verdict, buffer, sizeof buffer)) > 0)
        verdict.append(buffer, static_cast<size_t>(n));
    close(child.verdict);
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        verdict += " (child ended with status " + std::to_string(status) + ")";
    return verdict;
}

// Runs step in a child (see StartInChild) and answers its verdict.
inline std::string RunInChild(const std::function<std::string()> &step,
                              long file_size_limit = kNoFileSizeLimit) {
    return VerdictOf(StartInChild(step, file_size_limit));
}

// Runs step in a child that then waits to be killed, and kills it with
// SIGKILL once the step is done: a host that dies with nothing run at its
// end. Answers "" when the child was killed so, otherwise what went wrong.
inline std::string RunThenKill(const std::function<void()> &step) {
    int ready[2];
    if (pipe(ready) != 0)
        return "no pipe to a child";
    const pid_t child = fork();
    if (child < 0)
        return "no child process";
    if (child == 0) {
        close(ready[0]);
        step();
        const char done = 'x';
        if (write(ready[1], &done, 1) != 1)
            _exit(2);
        for (;;)
            pause();
    }
    close(ready[1]);
    char done = 0;
    const bool stepped = read(ready[0], &done, 1) == 1;
    close(ready[0]);
    if (stepped && kill(child, SIGKILL) != 0)
        return "the child could not be killed";
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return "the child was not reaped";
    if (!stepped)
        return "the child died before its step was done (status " + std::to_string(status) + ")";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return "the child ended otherwise than killed (status " + std::to_string(status) + ")";
    return "";
}

} // namespace kel_test

#endif
