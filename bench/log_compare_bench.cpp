// The comparison of a new test log with its master log measured against
// what it cannot do without: libxml2 parsing the same two logs. And a
// crafted log whose objects share their variable and line, differing in
// type alone, compared in the time of an ordinary log of the same size.
//
// The logs are written by the library's own writers: 1,000 objects of ten
// methods each (10,000 methods), with results, outputs, arrays, structs,
// strings, objects and custom data; the new log is a replay whose doubles
// moved within their tolerance, so that the comparison walks everything and
// finds nothing. Subject and baseline run in alternating short batches in
// one process, and each figure is a low percentile of its batches' CPU
// time, so that a busy machine or a CPU changing speed does not blur the
// ratio.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "basalt/exception.hpp"
#include "basalt/testing.h"
#include "kelcore/module.h"
#include "kelcore/test_compare.hpp"
#include "kelcore/test_print.hpp"

namespace {

constexpr int kObjects = 1000;
constexpr int kMethodsPerObject = 10;
constexpr int kMethods = kObjects * kMethodsPerObject;
constexpr int kRounds = 21;     // batches of each, alternating
constexpr int kPercentile = 10; // the figure kept of each
constexpr double kGoal = 2.0;
// The crafted logs: objects that a new log with one object more makes the
// comparison look up by key (type, variable, line).
constexpr int kCraftedObjects = 60000;
constexpr int kCraftedRounds = 7;
constexpr double kCraftedGoal = 1.5;

std::string TempPath(const std::string &name) {
    return std::string("/tmp/kel_bench_") + std::to_string(getpid()) + "_" + name;
}

// One object as a print function writes it; a replay moves its doubles by
// less than their tolerance.
void PrintObject(int i, bool replay) {
    const double moved = replay ? 1e-9 : 0;
    const std::string variable = "body" + std::to_string(i);
    static int anything;
    KEL_test_print_object_start("Body", variable.c_str(), 10 + i);
    KEL_test_print_custom_data("material", "steel");
    KEL_test_print_custom_data("layer", std::to_string(i % 7).c_str());

    KEL_test_print_method_start("GetName");
    const std::string name = "Body " + std::to_string(i) + " length 10.5 mm";
    KEL_test_print_param_string(name.c_str(), "name", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetName");

    KEL_test_print_method_start("GetId");
    KEL_test_print_param_int(i, "id", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetId");

    KEL_test_print_method_start("GetLength");
    KEL_test_print_param_double(i * 0.125 + moved, "length", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetLength");

    KEL_test_print_method_start("GetKind");
    KEL_test_print_param_enum("BodyKind.Solid", "kind", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetKind");

    KEL_test_print_method_start("GetVisible");
    KEL_test_print_param_logical(i % 2 == 0, "visible", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetVisible");

    KEL_test_print_method_start("GetPoints");
    const double points[] = {1.5 + moved, i + 0.25, -3.0};
    KEL_test_print_param_double_array(points, 3, "points", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetPoints");

    KEL_test_print_method_start("GetOrigin");
    KEL_test_print_struct_start("Point", KEL_TEST_PRINT_RESULT);
    KEL_test_print_param_double(i + moved, "x", KEL_TEST_PRINT_ELEMENT);
    KEL_test_print_param_double(2.0, "y", KEL_TEST_PRINT_ELEMENT);
    KEL_test_print_struct_end("Point", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetOrigin");

    KEL_test_print_method_start("GetRange");
    KEL_test_print_param_int(i, "low", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_param_double(i + 0.5 + moved, "high", KEL_TEST_PRINT_OUTPUT);
    KEL_test_print_method_end("GetRange");

    KEL_test_print_method_start("GetFeature");
    KEL_test_print_param_ptr(&anything, "feature", "Feature", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetFeature");

    KEL_test_print_method_start("GetLabels");
    const char *const labels[] = {"top", "side face"};
    KEL_test_print_param_string_array(labels, 2, "labels", KEL_TEST_PRINT_RESULT);
    KEL_test_print_method_end("GetLabels");

    KEL_test_print_ptr_end();
}

void WriteLog(const std::string &path, bool replay) {
    KEL_test_set_output_file(path.c_str(), 2);
    for (int i = 0; i < kObjects; ++i)
        PrintObject(i, replay);
    KEL_test_close_output_file();
}

// Objects of one variable and line, each of a type of its own (crafted),
// or each of a variable of its own; the new log has one object more.
void WriteKeyedLog(const std::string &path, bool crafted, bool replay) {
    KEL_test_set_output_file(path.c_str(), 2);
    for (int i = 0; i < kCraftedObjects + (replay ? 1 : 0); ++i) {
        const std::string n = std::to_string(i);
        KEL_test_print_object_start(crafted ? ("Type" + n).c_str() : "Type",
                                    crafted ? "entity1" : ("entity" + n).c_str(), 7);
        KEL_test_print_tag_end();
    }
    KEL_test_close_output_file();
}

double CpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The comparison as a test harness runs it; false when it did not agree.
bool Compare(const std::string &master, const std::string &fresh) {
    try {
        KEL_test_compare_output(master.c_str(), fresh.c_str());
        return true;
    } catch (const Orv::Error::Exception &error) {
        std::fprintf(stderr, "the comparison raised: %s\n", error.askMessage().c_str());
        return false;
    }
}

// libxml2 alone: both logs read and parsed into trees, held together as a
// comparison of the two must hold them, and freed.
bool Parse(const std::string &master, const std::string &fresh) {
    xmlDocPtr master_doc = xmlReadFile(master.c_str(), nullptr, XML_PARSE_NONET);
    xmlDocPtr fresh_doc = xmlReadFile(fresh.c_str(), nullptr, XML_PARSE_NONET);
    const bool parsed = master_doc != nullptr && fresh_doc != nullptr;
    xmlFreeDoc(master_doc);
    xmlFreeDoc(fresh_doc);
    return parsed;
}

double Percentile(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t at = times.size() * kPercentile / 100;
    return times[std::min(at, times.size() - 1)];
}

// Runs the two in turns, rounds times each after one warming run, and
// answers the low percentile of the CPU seconds of each; false when either
// did not agree.
template <typename Subject, typename Baseline>
bool Alternate(int rounds, Subject subject, Baseline baseline, double *subject_seconds,
               double *baseline_seconds) {
    std::vector<double> subject_times, baseline_times;
    bool agreed = subject() && baseline();
    for (int round = 0; round < rounds && agreed; ++round) {
        double start = CpuSeconds();
        agreed = subject();
        subject_times.push_back(CpuSeconds() - start);
        basalt_test::ClearSyslog();
        start = CpuSeconds();
        agreed = baseline() && agreed;
        baseline_times.push_back(CpuSeconds() - start);
        basalt_test::ClearSyslog();
    }
    if (!agreed)
        return false;
    *subject_seconds = Percentile(subject_times);
    *baseline_seconds = Percentile(baseline_times);
    return true;
}

} // namespace

int main() {
    const std::string syslog = TempPath("syslog");
    setenv("BASALT_SYSLOG_FILE", syslog.c_str(), 1);
    // Memory freed stays with the process: otherwise whichever of the two
    // runs in memory the other made the system hand over pays no page
    // faults, and the other pays them all (they cost more than the work on
    // a virtual machine).
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 26);
    KELCORE_init_zyytun();
    xmlInitParser();
    const std::string master = TempPath("case--master.xml");
    const std::string fresh = TempPath("case--new.xml");
    WriteLog(master, false);
    WriteLog(fresh, true);

    double compare_seconds = 0, parse_seconds = 0;
    const bool agreed = Alternate(
        kRounds, [&] { return Compare(master, fresh); }, [&] { return Parse(master, fresh); },
        &compare_seconds, &parse_seconds);
    std::remove(master.c_str());
    std::remove(fresh.c_str());
    if (!agreed) {
        std::remove(syslog.c_str());
        std::printf("Log comparison: not measured (the logs did not compare or parse)\n");
        return 1;
    }

    const std::string crafted_master = TempPath("crafted--master.xml");
    const std::string crafted_new = TempPath("crafted--new.xml");
    const std::string plain_master = TempPath("plain--master.xml");
    const std::string plain_new = TempPath("plain--new.xml");
    WriteKeyedLog(crafted_master, true, false);
    WriteKeyedLog(crafted_new, true, true);
    WriteKeyedLog(plain_master, false, false);
    WriteKeyedLog(plain_new, false, true);
    double crafted_seconds = 0, plain_seconds = 0;
    const bool keyed = Alternate(
        kCraftedRounds, [&] { return Compare(crafted_master, crafted_new); },
        [&] { return Compare(plain_master, plain_new); }, &crafted_seconds, &plain_seconds);
    for (const std::string *path : {&crafted_master, &crafted_new, &plain_master, &plain_new})
        std::remove(path->c_str());
    std::remove(syslog.c_str());

    const double compare_ns = compare_seconds * 1e9 / kMethods;
    const double parse_ns = parse_seconds * 1e9 / kMethods;
    const double ratio = compare_ns / parse_ns;
    std::printf("\nLog comparison (CPU time per method, %d methods in %d objects; the %dth "
                "percentile of %d batches of each, alternating in this run):\n",
                kMethods, kObjects, kPercentile, kRounds);
    std::printf("  5. a new log compared with its master / libxml2 parsing the two logs alone: "
                "%.2f (%.0f ns / %.0f ns); goal at most %.0f: %s\n",
                ratio, compare_ns, parse_ns, kGoal, ratio <= kGoal ? "met" : "not met");
    std::printf("     the whole comparison of the %d methods: %.1f ms of CPU; the parse alone: "
                "%.1f ms\n",
                kMethods, compare_ns * kMethods * 1e-6, parse_ns * kMethods * 1e-6);
    if (!keyed) {
        std::printf("  6. crafted logs: not measured (the logs did not compare)\n");
        return 1;
    }
    const double keyed_ratio = crafted_seconds / plain_seconds;
    std::printf("  6. %d objects of one variable and line, each of its own type, against %d of "
                "a variable each (the new logs one object more, so looked up by key; the %dth "
                "percentile of %d runs of each): %.2f (%.1f ms / %.1f ms); goal at most %.1f: "
                "%s\n",
                kCraftedObjects, kCraftedObjects, kPercentile, kCraftedRounds, keyed_ratio,
                crafted_seconds * 1e3, plain_seconds * 1e3, kCraftedGoal,
                keyed_ratio <= kCraftedGoal ? "met" : "not met");
    return 0;
}
