// A long session as a real host runs it, driven through the fake host: redo
// on, 2,000 classes bound, a Visual Basic journal in UTF-16 recording,
// objects made and named by recorded calls, undo marks set and deleted as
// an undo stack of bounded depth keeps them, objects deleted and brought
// back by an undo, deleted objects purged, calls on arrays of objects, and
// builders walked: each builder made and named by a recorded call, then its
// properties walked, which relate to it the object it owns and another one
// it points at.
//
// Each kind of operation is timed at two sizes in the one run: in a session
// that holds 1,000 live objects and in one that holds 100,000, each in a
// process of its own (the small one forked before either starts). Their
// parts of each kind are timed in turns on one CPU, several times, and the
// cheapest of each size counts: a virtual CPU changes its speed within
// seconds, and timing both sizes at the same moments cancels that where a
// fixed piece of work timed beside them did not (work that waits on memory
// follows such a change less than a sort in the cache does). The figure is
// the time per operation at the large size over that at the small one, goal
// at most 1.3. Then the heap the large session keeps per object made, named,
// deleted and purged, and per call, once the first thousand have been made:
// goal under 1 byte each.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "basalt/om.h"
#include "basalt/testing.h"
#include "basalt/testing_error.h"
#include "fake_host/fake_host.hpp"
#include "interleaved_timing.hpp"
#include "kelcore/call.hpp"
#include "kelcore/file_initializer.hpp"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/marshal.hpp"
#include "kelcore/registry.hpp"
#include "kelcore/test_print.hpp"

namespace {

constexpr int kClasses = 2000;
constexpr int kSmall = 1000;
constexpr int kLarge = 100000;
// Marks an undo stack keeps; older ones are deleted as new ones are set.
constexpr int kUndoDepth = 20;
// A part of each kind is timed this many times at each size.
constexpr int kTries = 5;
// Deletions and restores are timed in rounds of this many, each round
// undone untimed, so that the session keeps its size while they are timed.
constexpr int kRound = 250;
// Each time the session has grown by about this many objects, a builder is
// made and walked.
constexpr int kObjectsPerBuilder = 10;

double ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

double HeapInUse() {
    return static_cast<double>(mallinfo2().uordblks);
}

// ---- the session ----

struct Session {
    KEL_type_class_s *maker = nullptr;
    KEL_type_class_s *builder = nullptr;
    KEL_type_class_s *tagged = nullptr; // every object's base class
    std::vector<KEL_type_class_s *> classes;
    // The bound class of each object, by tag: a call names its object's
    // own class, as a host's does (a wrong one is reported as an error).
    std::vector<KEL_type_class_s *> class_of;
    // Each bound class's file, as a host's binding files register theirs:
    // the library learns from it that the class is one of its own and
    // resolves its parent. The names must outlive the files.
    std::deque<std::string> file_names;
    std::vector<std::string> names;
    std::vector<unsigned> live;
    std::vector<int> marks; // the host's undo stack, oldest first
    int made = 0;
    std::string journal;
    // What the properties of the builder being walked answer.
    unsigned target = 0;
    unsigned feature = 0;
};

Session &session() {
    static Session s;
    return s;
}

// Room for every tag the run hands out is made at the start, so that the
// table's growth is not counted in the heap the session keeps.
constexpr std::size_t kTagsHandedOut = std::size_t{1} << 20;

void NoteClass(unsigned tag, KEL_type_class_s *klass) {
    Session &s = session();
    if (tag >= s.class_of.size())
        s.class_of.resize(std::max<std::size_t>(tag + 1, 2 * s.class_of.size()));
    s.class_of[tag] = klass;
}

// The host's undo stack: a new mark, the oldest deleted past its depth.
void SetMark() {
    Session &s = session();
    s.marks.push_back(fake_host::SetUndoMark());
    while (static_cast<int>(s.marks.size()) > kUndoDepth) {
        fake_host::DeleteUndoMark(s.marks.front());
        s.marks.erase(s.marks.begin());
    }
}

// Binds a class as a host's binding file does: the class, and its file.
KEL_type_class_s *BindClass(const std::string &full_name) {
    Session &s = session();
    std::string file = full_name;
    file[file.find('.')] = '_';
    s.file_names.push_back(file);
    new Orv::Kel::FileInitializer(s.file_names.back().c_str(), nullptr, nullptr);
    return KEL_create_class(full_name.c_str(), "TaggedObject");
}

// A recorded call that makes an object of one of the bound classes and
// answers it: the journal names it.
unsigned MakeAndName() {
    Session &s = session();
    const int which = s.made++ % kClasses;
    unsigned tag = 0;
    KEL_start_static_call(s.maker, "NewPart", nullptr);
    KEL_result_tag(s.classes[static_cast<size_t>(which)], &tag, "part");
    KEL_end_of_arguments();
    tag = fake_host::NewObject(s.names[static_cast<size_t>(which)].c_str());
    KEL_end_call(0);
    NoteClass(tag, s.classes[static_cast<size_t>(which)]);
    return tag;
}

// A recorded call on one object that answers a string.
void Describe(unsigned tag) {
    Session &s = session();
    const char *text = "a part";
    KEL_start_call(s.class_of[tag], "Describe", nullptr);
    KEL_this(tag);
    KEL_result_string(&text, "description");
    KEL_end_of_arguments();
    KEL_end_call(0);
}

// A recorded call on an array of objects.
void Measure(const unsigned *tags, int count) {
    Session &s = session();
    KEL_start_static_call(s.maker, "Measure", nullptr);
    KEL_in_tag_array(s.tagged, count, tags, "parts");
    KEL_end_of_arguments();
    KEL_end_call(0);
}

// The builder's property accessors, as a bound class's replay callback runs
// one: a recorded property call (the walk pauses the journal around it).
void BuilderProperty(Orv::Kel::Call &call) {
    Session &s = session();
    unsigned answer = std::strcmp(call.method_name, "Feature") == 0 ? s.feature : s.target;
    KEL_start_property_call(call.klass, KEL_METHOD_PROPERTY_GET, call.method_name, BuilderProperty);
    KEL_this(call.subject_tag);
    KEL_result_tag(nullptr, &answer, "result");
    KEL_end_of_arguments();
    KEL_end_call(0);
    *static_cast<unsigned *>(call.args.at(0).value) = answer;
}

// A builder made and named by a recorded call, then walked as a host walks
// it: it owns a new object (its "Feature") and points at target (its
// "Target"), and both become related to it. Answers the builder's tag and
// the feature's.
unsigned MakeAndWalkBuilder(unsigned target, unsigned &feature) {
    Session &s = session();
    s.target = target;
    s.feature = feature = fake_host::NewObject(s.names[0].c_str());
    NoteClass(feature, s.classes[0]);
    unsigned tag = 0;
    KEL_start_static_call(s.maker, "NewBuilder", nullptr);
    KEL_result_tag(s.builder, &tag, "builder");
    KEL_end_of_arguments();
    tag = fake_host::NewBuilder("LongSession.Builder");
    KEL_end_call(0);
    NoteClass(tag, s.builder);
    KEL_traverse_builder_objects(s.builder, tag, false);
    return tag;
}

void Start() {
    Session &s = session();
    fake_host::Start();
    fake_host::InstallHooks();
    fake_host::StartRedo();
    s.journal = "/tmp/kel_long_session_" + std::to_string(getpid()) + ".vb";
    KEL_set_journal_language(KEL_LANGUAGE_VB);
    KEL_set_file_format(KEL_FILE_FORMAT_UTF16LE);
    KEL_set_journal_file(s.journal.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    s.maker = BindClass("LongSession.Maker");
    s.tagged = KEL_lookup_class("TaggedObject");
    s.class_of.resize(kTagsHandedOut);
    for (int i = 0; i < kClasses; ++i) {
        s.names.push_back("LongSession.Part" + std::to_string(i));
        s.classes.push_back(BindClass(s.names.back()));
    }
    s.builder = BindClass("LongSession.Builder");
    KEL_declare_tag_property_accessor(s.builder, "Target", BuilderProperty, false);
    KEL_declare_tag_property_accessor(s.builder, "Feature", BuilderProperty, true);
    SetMark();
}

void Finish() {
    KEL_set_journal_state(Orv::Kel::JournalState());
    std::remove(session().journal.c_str());
}

// Makes objects until the session holds count live ones, a mark set every
// thousand as a host sets one per command; every so often a builder is
// made and walked, which relates to it the object made just before.
void GrowTo(int count) {
    Session &s = session();
    while (static_cast<int>(s.live.size()) < count) {
        if (s.made % 1000 == 0)
            SetMark();
        s.live.push_back(MakeAndName());
        if (s.live.size() % kObjectsPerBuilder == 0) {
            unsigned feature = 0;
            s.live.push_back(MakeAndWalkBuilder(s.live.back(), feature));
            s.live.push_back(feature);
        }
    }
    SetMark();
}

// ---- the kinds of operation ----

struct Kind {
    const char *what;
    // Runs one part; the number of operations it timed and their time.
    std::function<void(double &ns, long &ops)> part;
};

// One timed part of a kind: its time per operation.
double RunTry(const Kind &kind) {
    double ns = 0;
    long ops = 0;
    kind.part(ns, ops);
    return ns / static_cast<double>(std::max(ops, 1L));
}

// The errors the session reported so far (a sound session reports none: an
// error would mean the figures time its report, not the work).
long ErrorsReported() {
    long errors = 0;
    for (const basalt_test::Report &report : basalt_test::Reports())
        errors += report.kind != basalt_test::ReportKind::Note;
    return errors;
}

// Moves one value through a pipe by read or write, however many calls that
// takes; false when the pipe failed or the other side closed it.
template <class Io, class Data> bool Transfer(Io io, int fd, Data *data) {
    using Byte = std::conditional_t<std::is_const_v<Data>, const char, char>;
    Byte *at = reinterpret_cast<Byte *>(data);
    std::size_t left = sizeof(Data);
    while (left > 0) {
        const ssize_t n = io(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<Kind> Kinds();

// The session at the small size: a session of its own, in a child forked
// before either starts, grown to the small size while this process grows
// to the large one; it times a part of a kind when asked.
class SmallSide {
public:
    // Forks the child; false (and a message) when it could not.
    bool Fork() {
        int ask[2], answer[2];
        if (pipe(ask) != 0 || pipe(answer) != 0) {
            std::perror("long_session_bench: pipe");
            return false;
        }
        std::fflush(stdout);
        m_pid = fork();
        if (m_pid < 0) {
            std::perror("long_session_bench: fork");
            return false;
        }
        if (m_pid == 0) {
            close(ask[1]);
            close(answer[0]);
            Serve(ask[0], answer[1]);
        }
        close(ask[0]);
        close(answer[1]);
        m_ask = ask[1];
        m_answer = answer[0];
        return true;
    }

    // One part of kinds[kind] at the small size: its time per operation.
    bool Ask(int kind, double &per_op_ns) {
        return Transfer(::write, m_ask, &kind) && Transfer(::read, m_answer, &per_op_ns);
    }

    // Ends the child; the errors it reported, or -1 when it did not answer.
    long End() {
        const int end = -1;
        long errors = -1;
        if (!Transfer(::write, m_ask, &end) || !Transfer(::read, m_answer, &errors))
            errors = -1;
        close(m_ask);
        close(m_answer);
        int status = 0;
        waitpid(m_pid, &status, 0);
        return errors;
    }

private:
    [[noreturn]] static void Serve(int ask, int answer) {
        Start();
        const std::vector<Kind> kinds = Kinds();
        GrowTo(kSmall);
        int kind = 0;
        while (Transfer(::read, ask, &kind) && kind >= 0) {
            const double per_op_ns = RunTry(kinds[static_cast<std::size_t>(kind)]);
            if (!Transfer(::write, answer, &per_op_ns))
                _exit(1);
        }
        const long errors = ErrorsReported();
        Finish();
        Transfer(::write, answer, &errors);
        _exit(0);
    }

    pid_t m_pid = -1;
    int m_ask = -1;
    int m_answer = -1;
};

// Times body over its operations.
template <class Body> void Timed(double &ns, Body body) {
    const double start = ThreadCpuNs();
    body();
    ns = ThreadCpuNs() - start;
}

// Rounds of kRound operations, each under an undo mark of its own that is
// undone (untimed) after it; round runs one round's operations and answers
// the time they took.
template <class Round> void InRounds(double &ns, long &ops, int rounds, Round round) {
    Session &s = session();
    ns = 0;
    ops = static_cast<long>(rounds) * kRound;
    for (int r = 0; r < rounds; ++r) {
        SetMark();
        const int mark = s.marks.back();
        ns += round();
        fake_host::UndoToMark(mark);
    }
}

std::vector<Kind> Kinds() {
    std::vector<Kind> kinds;
    kinds.push_back(
        {"make and name an object (a recorded call answers it)", [](double &ns, long &ops) {
             Session &s = session();
             std::vector<unsigned> made;
             ops = 300;
             Timed(ns, [&] {
                 for (long i = 0; i < ops; ++i)
                     made.push_back(MakeAndName());
             });
             s.live.insert(s.live.end(), made.begin(), made.end());
         }});
    kinds.push_back(
        {"set an undo mark (the oldest deleted past the stack's depth)", [](double &ns, long &ops) {
             ops = 200;
             Timed(ns, [&] {
                 for (long i = 0; i < ops; ++i)
                     SetMark();
             });
         }});
    kinds.push_back({"set an undo mark and make a call", [](double &ns, long &ops) {
                         Session &s = session();
                         ops = 40;
                         Timed(ns, [&] {
                             for (long i = 0; i < ops; ++i) {
                                 SetMark();
                                 Describe(s.live[static_cast<size_t>(i * 7919) % s.live.size()]);
                             }
                         });
                     }});
    kinds.push_back(
        {"call on an array of every live object (per object)", [](double &ns, long &ops) {
             Session &s = session();
             const int count = static_cast<int>(s.live.size());
             const long calls = std::max(1, kLarge / count);
             ops = calls * count;
             Timed(ns, [&] {
                 for (long i = 0; i < calls; ++i)
                     Measure(s.live.data(), count);
             });
         }});
    kinds.push_back({"delete an object under an undo mark", [](double &ns, long &ops) {
                         Session &s = session();
                         InRounds(ns, ops, 12, [&] {
                             double round_ns = 0;
                             Timed(round_ns, [&] {
                                 for (int i = 0; i < kRound; ++i)
                                     fake_host::DeleteObject(s.live[s.live.size() - 1 - i]);
                             });
                             return round_ns;
                         });
                     }});
    kinds.push_back(
        {"bring a deleted object back by an undo (per object)", [](double &ns, long &ops) {
             Session &s = session();
             ns = 0;
             ops = 0;
             for (int r = 0; r < 12; ++r) {
                 SetMark();
                 const int mark = s.marks.back();
                 for (int i = 0; i < kRound; ++i)
                     fake_host::DeleteObject(s.live[s.live.size() - 1 - i]);
                 double round_ns = 0;
                 Timed(round_ns, [&] { fake_host::UndoToMark(mark); });
                 ns += round_ns;
                 ops += kRound;
             }
         }});
    kinds.push_back({"make, name and walk a builder, then delete the object it points at "
                     "(per builder)",
                     [](double &ns, long &ops) {
                         InRounds(ns, ops, 4, [&] {
                             double round_ns = 0;
                             for (int i = 0; i < kRound; ++i) {
                                 const unsigned target = MakeAndName();
                                 double one = 0;
                                 Timed(one, [&] {
                                     unsigned feature = 0;
                                     MakeAndWalkBuilder(target, feature);
                                     fake_host::DeleteObject(target);
                                 });
                                 round_ns += one;
                             }
                             return round_ns;
                         });
                     }});
    return kinds;
}

// ---- memory ----

// The memory figures set a mark every few operations, so that the marks the
// undo stack keeps hold fewer operations than the first thousand.
constexpr int kOpsPerMark = 10;

// Objects made, named, deleted and purged in turn.
void MakeDeletePurge(int count) {
    for (int i = 0; i < count; ++i) {
        if (i % kOpsPerMark == 0) {
            basalt_test::PurgeDeleted();
            SetMark();
        }
        fake_host::DeleteObject(MakeAndName());
    }
    basalt_test::PurgeDeleted();
    SetMark();
}

void CallsOnOneObject(int count) {
    const unsigned tag = session().live.front();
    for (int i = 0; i < count; ++i) {
        if (i % kOpsPerMark == 0)
            SetMark();
        Describe(tag);
    }
    SetMark();
}

// Heap kept per operation after the first thousand.
double HeapPerOp(const std::function<void(int)> &run, int count) {
    run(1000);
    malloc_trim(0);
    const double before = HeapInUse();
    run(count);
    malloc_trim(0);
    return (HeapInUse() - before) / count;
}

const char *Verdict(bool met) {
    return met ? "met" : "not met";
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// KEL_write_file of a long text: how far the peak memory grows while it is
// written, against the text's own size. Measured in a child of its own, whose
// peak starts where its memory stands.
void PrintWriteFilePeak(KEL_file_format_t format, const char *label) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child != 0) {
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        return;
    }
    constexpr std::size_t kTextBytes = 64u << 20;
    std::string text;
    text.reserve(kTextBytes + 16);
    while (text.size() < kTextBytes)
        text += "part1.Move(1.5, 2.5)\n";
    const long before = PeakRssKb();
    const std::string path = "/tmp/kel_long_session_text_" + std::to_string(getpid());
    const int code = KEL_write_file(path.c_str(), text.c_str(), format);
    const double growth = static_cast<double>(PeakRssKb() - before) / 1024;
    std::remove(path.c_str());
    const double text_mib = static_cast<double>(text.size()) / (1 << 20);
    std::printf("  KEL_write_file of a %.0f MiB text in %s: peak memory grew %.1f MiB (%.2f of "
                "the text)%s; goal under a tenth of the text: %s\n",
                text_mib, label, growth, growth / text_mib, code == 0 ? "" : " (the write failed)",
                Verdict(code == 0 && growth < text_mib / 10));
    std::fflush(stdout);
    _exit(0);
}

} // namespace

int main() {
    kel_bench::PinToCurrentCpu();
    SmallSide small_side;
    if (!small_side.Fork())
        return 1;
    Start();
    std::printf("Writing a long text whole:\n");
    PrintWriteFilePeak(KEL_FILE_FORMAT_ASCII, "ASCII");
    PrintWriteFilePeak(KEL_FILE_FORMAT_UTF16LE, "UTF-16");
    const std::vector<Kind> kinds = Kinds();
    const double start = ThreadCpuNs();
    GrowTo(kLarge);
    const double grow_s = (ThreadCpuNs() - start) / 1e9;

    std::printf("\nLong session as a host runs it (redo on, %d classes bound, a Visual Basic "
                "journal in UTF-16; time per operation at %d live objects / at %d, each the "
                "cheapest of %d parts, the two sizes' parts timed in turns on one CPU; growing "
                "to %d objects took %.1f s):\n",
                kClasses, kLarge, kSmall, kTries, kLarge, grow_s);
    for (size_t k = 0; k < kinds.size(); ++k) {
        double small = 1e300, large = 1e300;
        bool answered = true;
        for (int t = 0; t < kTries; ++t) {
            // The size that goes first changes from part to part.
            double one_small = 1e300;
            if (t % 2 == 0)
                answered &= small_side.Ask(static_cast<int>(k), one_small);
            const double one_large = RunTry(kinds[k]);
            if (t % 2 != 0)
                answered &= small_side.Ask(static_cast<int>(k), one_small);
            small = std::min(small, one_small);
            large = std::min(large, one_large);
        }
        if (!answered) {
            std::printf("  the session at the small size stopped answering\n");
            Finish();
            return 1;
        }
        const double ratio = large / small;
        std::printf("  %s: %.2f (%.2f us / %.2f us); goal at most 1.3: %s\n", kinds[k].what, ratio,
                    large / 1000, small / 1000, Verdict(ratio <= 1.3));
    }
    const long small_errors = small_side.End();
    if (small_errors < 0)
        std::printf("  the session at the small size did not say which errors it reported\n");
    const long errors = ErrorsReported() + std::max(small_errors, 0L);
    std::printf("  errors reported while the kinds were timed: %ld (should be none)\n", errors);
    std::fflush(stdout);

    const int count = 20000;
    const double per_object = HeapPerOp(MakeDeletePurge, count);
    std::printf("  heap kept per object made, named, deleted and purged, over %d after the "
                "first thousand: %.2f bytes; goal under 1 byte: %s\n",
                count, per_object, Verdict(per_object < 1.0));
    const double per_call = HeapPerOp(CallsOnOneObject, count);
    std::printf("  heap kept per recorded call answering a string, over %d after the first "
                "thousand: %.2f bytes; goal under 1 byte: %s\n",
                count, per_call, Verdict(per_call < 1.0));
    Finish();
    return 0;
}
