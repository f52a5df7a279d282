/*
 * Takes instruction counts by running this same program again under callgrind, with collection off
 * at start. In that child, CountRuns brackets a short and a long run of each subject with
 * collection toggles. It then dumps each run under the subject's label plus "|short" or "|long".
 * RunUnderCallgrind spawns the child into a fresh temporary directory and reads every dump back
 * into a map from label to instructions. It then removes the directory and pairs each "|long"
 * label with its "|short" one to get the instructions of one call.
 */
#include "instruction_counts.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// Without valgrind's headers the counting mode counts nothing, and without
// valgrind nothing runs it.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
// Without valgrind's headers the label is still evaluated and discarded, so the call compiles the
// same way.
#define CALLGRIND_DUMP_STATS_AT(label) static_cast<void>(label)
#endif

extern char **environ;

namespace kel_bench {

namespace {

const char kShort[] = "|short";
const char kLong[] = "|long";

void CountedRun(const std::string &label, const Batch &batch, long calls) {
    // Collection starts off (--collect-atstart=no), so the first toggle turns it on and the second
    // turns it off; the dump then holds only this batch's instructions.
    CALLGRIND_TOGGLE_COLLECT;
    batch(calls);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(label.c_str());
}

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The label of a dump and its instructions ("totals:", or "summary:" when
// the dump has no totals line).
bool ParseDump(const std::string &path, std::string &label, double &instructions) {
    std::istringstream in(ReadText(path));
    const std::string trigger = "desc: Trigger: Client Request: ";
    bool counted = false;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, trigger.size(), trigger) == 0) {
            label = line.substr(trigger.size());
        } else if (line.compare(0, 7, "totals:") == 0) {
            // A totals line wins over a summary line wherever the two appear; a summary is taken
            // only while nothing has been counted yet.
            instructions = std::atof(line.c_str() + 7);
            counted = true;
        } else if (!counted && line.compare(0, 8, "summary:") == 0) {
            instructions = std::atof(line.c_str() + 8);
            counted = true;
        }
    }
    // A dump that has counts but no client-request label is dropped.
    return counted && !label.empty();
}

std::string SelfPath() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so one byte is kept free for it; an empty result makes
    // RunUnderCallgrind give up before spawning.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    path[length] = '\0';
    return path;
}

void RemoveDirectory(const std::string &dir) {
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *entry = readdir(d)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                std::remove((dir + "/" + entry->d_name).c_str());
        }
        closedir(d);
    }
    rmdir(dir.c_str());
}

} // namespace

void CountRuns(const std::string &label, const Batch &batch) {
    // The warm-up runs with collection off, so first-call costs stay out of both counts.
    batch(kWarmUpCalls);
    CountedRun(label + kShort, batch, kShortRunCalls);
    CountedRun(label + kLong, batch, kLongRunCalls);
}

InstructionCounts RunUnderCallgrind(const std::vector<std::string> &arguments) {
    InstructionCounts counts;
    const std::string self = SelfPath();
    char dir_template[] = "/tmp/kel_bench_callgrind_XXXXXX";
    if (self.empty() || mkdtemp(dir_template) == nullptr) {
        counts.missing = "no place for callgrind's files";
        return counts;
    }
    const std::string dir = dir_template;
    const std::string log = dir + "/log";
    std::vector<std::string> words = {"valgrind",
                                      "--tool=callgrind",
                                      "--collect-atstart=no",
                                      "--callgrind-out-file=" + dir + "/callgrind.out",
                                      "-q",
                                      self};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // argv points into words, which must stay alive and unchanged until posix_spawnp returns.
    for (std::string &word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The log becomes the child's stdout, and stderr is then made a copy of it, so the open must
    // come before the dup2.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "valgrind", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0) {
        counts.missing = "valgrind is not installed";
    } else if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // A valgrind that is there but cannot run says so in its log.
        counts.missing = "the counting run failed:\n" + ReadText(log);
    }

    std::map<std::string, double> runs;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *entry = readdir(d)) {
            std::string label;
            double instructions = 0;
            // Matches the out file and any file whose name begins with it.
            if (std::strncmp(entry->d_name, "callgrind.out", 13) == 0 &&
                ParseDump(dir + "/" + entry->d_name, label, instructions))
                runs[label] = instructions;
        }
        closedir(d);
    }
    RemoveDirectory(dir);
    // Example: "parse|long" at 1,150,000 and "parse|short" at 150,000 give (1,150,000 − 150,000) /
    // (1100 − 100) = 1,000 instructions per call for "parse".
    for (const auto &run : runs) {
        const std::string &label = run.first;
        // sizeof kLong - 1 is the suffix length 5, without the terminator; a label no longer than
        // that has no name before its suffix.
        if (label.size() <= sizeof kLong - 1 ||
            label.compare(label.size() - (sizeof kLong - 1), std::string::npos, kLong) != 0)
            continue;
        const std::string name = label.substr(0, label.size() - (sizeof kLong - 1));
        auto short_run = runs.find(name + kShort);
        if (short_run == runs.end())
            continue;
        counts.per_call[name] =
            (run.second - short_run->second) / static_cast<double>(kLongRunCalls - kShortRunCalls);
    }
    if (counts.missing.empty() && counts.per_call.empty())
        counts.missing = "callgrind left no counts";
    return counts;
}

} // namespace kel_bench
