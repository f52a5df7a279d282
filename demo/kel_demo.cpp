// The demo host: starts the library the way the host does, records two short
// sessions into a journal of each language, prints where the journals are,
// undoes and redoes a little work, shows the Visual Basic journals and tells
// where the system log is. The first session drives the demo's own
// classes; the second looks at the "KELTEST" schema through the reflection
// classes the library binds itself (OMSchema, OMClass, OMAttribute).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basalt/error.h"
#include "basalt/exception.hpp"
#include "basalt/om.h"
#include "basalt/sm.h"
#include "bindings/wj_kel_session_kel.hpp"
#include "demo_classes.hpp"
#include "demo_sessions.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"
#include "kelcore/redo_journal.hpp"
#include "kelcore/session_tags.h"

namespace {

struct Language {
    const char *flag;
    const char *title;
    KEL_journal_language_t language;
};

const Language kLanguages[] = {
    {"vb", "Visual Basic", KEL_LANGUAGE_VB},
    {"cs", "C#", KEL_LANGUAGE_CS},
    {"cpp", "C++", KEL_LANGUAGE_CPP},
    {"java", "Java", KEL_LANGUAGE_JAVA},
};

struct Format {
    const char *flag;
    KEL_file_format_t format;
};

const Format kFormats[] = {
    {"ascii", KEL_FILE_FORMAT_ASCII},
    {"utf8", KEL_FILE_FORMAT_UTF8},
    {"utf16le", KEL_FILE_FORMAT_UTF16LE},
    {"utf16be", KEL_FILE_FORMAT_UTF16BE},
};

struct Options {
    std::vector<const Language *> languages;
    const Format *format = nullptr; // null: each language's default
    std::string output = "build/demo-journals";
    bool show = true;
};

void usage(FILE *out) {
    std::fprintf(out,
                 "usage: kel_demo [--language vb|cs|cpp|java|all] [--format ascii|utf8|"
                 "utf16le|utf16be]\n"
                 "                [--output DIR] [--quiet] [--help]\n\n"
                 "Records two short sessions, each into one journal per language:\n"
                 "  demo_session        two demo classes: objects created and passed on, a\n"
                 "                      property read and set, arrays, a string with quotes\n"
                 "                      and non-ASCII characters, a failing call, a nested call\n"
                 "  reflection_session  the schema \"KELTEST\" through the library's reflection\n"
                 "                      classes: the classes of the schema, one class's name\n"
                 "                      and superclass, the superclass's attributes, the\n"
                 "                      information of one attribute and of all of a class\n"
                 "Then undoes and redoes a widget made under an undo mark of the host, and\n"
                 "tells where the system log is (BASALT_SYSLOG_FILE chooses its file).\n\n"
                 "  --language L  record only this language (default: all)\n"
                 "  --format F    file format of every journal (default: each language's\n"
                 "                own; C++ journals are always ASCII)\n"
                 "  --output DIR  folder for the journals (default: build/demo-journals)\n"
                 "  --quiet       do not show the Visual Basic journals\n"
                 "  --help        this text\n");
}

// 0: go on; 1: stop with success (help); 2: stop with a usage error.
int parse(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kel_demo: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 1;
        } else if (arg == "--quiet") {
            options.show = false;
        } else if (arg == "--language") {
            const char *name = value("--language");
            if (name == nullptr)
                return 2;
            bool found = false;
            for (const Language &language : kLanguages) {
                if (std::strcmp(name, language.flag) == 0 || std::strcmp(name, "all") == 0) {
                    options.languages.push_back(&language);
                    found = true;
                }
            }
            if (!found) {
                std::fprintf(stderr, "kel_demo: unknown language \"%s\"\n", name);
                return 2;
            }
        } else if (arg == "--format") {
            const char *name = value("--format");
            if (name == nullptr)
                return 2;
            options.format = nullptr;
            for (const Format &format : kFormats) {
                if (std::strcmp(name, format.flag) == 0)
                    options.format = &format;
            }
            if (options.format == nullptr) {
                std::fprintf(stderr, "kel_demo: unknown format \"%s\"\n", name);
                return 2;
            }
        } else if (arg == "--output") {
            const char *dir = value("--output");
            if (dir == nullptr)
                return 2;
            options.output = dir;
        } else {
            std::fprintf(stderr, "kel_demo: unknown option \"%s\"\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (options.languages.empty()) {
        for (const Language &language : kLanguages)
            options.languages.push_back(&language);
    }
    return 0;
}

// Creates the folder and its parents.
bool make_dirs(const std::string &path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "kel_demo: cannot create %s: %s\n", part.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    return true;
}

// The library's session object, handed over by the host at start-up.
unsigned g_kel_session = 0;
// The format the library starts with: a C++ journal switches the requested
// format to ASCII, so the other languages get this one back.
KEL_file_format_t g_default_format = KEL_FILE_FORMAT_ASCII;

// Redo: a widget made and resized under an undo mark of the host is undone
// (the widget deleted) and redone, which replays the recorded calls and so
// makes a new widget and resizes that one. False when the redo failed.
bool show_redo() {
    fake_host::StartRedo();
    const int mark = fake_host::SetUndoMark();
    unsigned widget = 0;
    KEL_start_wrapped_call();
    demo::WJ_Session_CreateWidget(fake_host::SessionTag(), "Cog", 8, &widget);
    KEL_start_wrapped_call();
    demo::WJ_Widget_SetSize(widget, 20);
    std::printf("  redo: widget %u made and resized to %d under undo mark %d\n", widget,
                demo::WidgetSize(widget), mark);
    fake_host::UndoToMark(mark);
    std::printf("        undone to mark %d: widget %u %s\n", mark, widget,
                TAG_allocated_tag(widget) ? "is still there" : "deleted");
    int status = 0;
    try {
        status = Orv::Kel::RedoJournal::Redo();
    } catch (const Orv::Error::Exception &error) {
        std::fprintf(stderr, "kel_demo: redo failed with %d: %s\n", error.askCode(),
                     error.what());
        return false;
    }
    unsigned remade = 0;
    for (unsigned tag = widget + 1; remade == 0 && TAG_allocated_tag(tag); ++tag) {
        if (demo::WidgetSize(tag) >= 0)
            remade = tag;
    }
    std::printf("        redone (status %d): the replay made widget %u, size %d\n", status,
                remade, demo::WidgetSize(remade));
    return status == 0 && remade != 0 && demo::WidgetSize(remade) == 20;
}
struct Session {
    const char *file; // without extension; a Java journal's class is named after it
    const char *title;
    void (*record)();
};

const Session kSessions[] = {
    {"demo_session", "demo classes", [] { demo::RecordDemoSession(); }},
    {"reflection_session", "reflection of schema \"KELTEST\"",
     [] { demo::RecordReflectionSession(); }},
};

bool record_journal(const Session &session, const Language &language, const Options &options,
                    std::string &path) {
    // Only ASCII suits a C++ journal; choosing the language sets it.
    KEL_set_journal_language(language.language);
    if (language.language != KEL_LANGUAGE_CPP)
        KEL_set_file_format(options.format != nullptr ? options.format->format
                                                       : g_default_format);
    path = options.output + "/" + session.file + KEL_get_journal_extension();
    std::remove(path.c_str());
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    session.record();
    KEL_set_journal_state(Orv::Kel::JournalState());
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    const int parsed = parse(argc, argv, options);
    if (parsed != 0)
        return parsed == 1 ? 0 : 2;
    if (!make_dirs(options.output))
        return 1;
    if (char *absolute = realpath(options.output.c_str(), nullptr)) {
        options.output = absolute;
        std::free(absolute);
    }

    fake_host::Start();
    // The host answers the library's modeling, undo and update questions
    // through its hooks, installed before anything is recorded.
    fake_host::InstallHooks();
    g_default_format = KEL_get_file_format();
    demo::DefineClasses();
    // The host hands over all its session objects at start-up, the
    // library's own one included; a journal declares it once it is used.
    g_kel_session = fake_host::NewObject("KelSession");
    WJUTL_KEL_SESSION_set_session_tag(g_kel_session);
    KEL_set_static_session_tags(fake_host::SessionTag(), fake_host::PartCollectionTag(), 0, 0,
                                g_kel_session);

    std::vector<std::string> vb_paths;
    bool failed = false;
    std::printf("kelcore demo: two recorded sessions, a journal of each per language\n");
    for (const Session &session : kSessions) {
        std::printf("  %s (%s)\n", session.file, session.title);
        for (const Language *language : options.languages) {
            std::string path;
            if (!record_journal(session, *language, options, path)) {
                std::fprintf(stderr, "kel_demo: no %s journal was written to %s\n",
                             language->title, path.c_str());
                failed = true;
                continue;
            }
            std::printf("    %-13s %s\n", language->title, path.c_str());
            if (language->language == KEL_LANGUAGE_VB)
                vb_paths.push_back(path);
        }
    }

    if (!show_redo())
        failed = true;

    for (const std::string &vb_path : vb_paths) {
        if (!options.show)
            break;
        char *text = nullptr;
        if (KEL_read_file_as_string(vb_path.c_str(), &text) == 0 && text != nullptr) {
            std::printf("\n---- %s ----\n%s\n", vb_path.c_str(), text);
            SM_free(text);
        }
    }
    // Notes about anything that went wrong are in the system log.
    const char *system_log = ERROR_ask_system_log_name();
    std::printf("\nSystem log: %s\n", system_log != nullptr ? system_log : "standard error");
    return failed ? 1 : 0;
}
