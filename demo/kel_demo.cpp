// The demo host: starts the library the way the host does, records a short
// session of the demo classes into a journal of each language, prints where
// the journals are and shows the Visual Basic one.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basalt/sm.h"
#include "demo_classes.hpp"
#include "fake_host/fake_host.hpp"
#include "kelcore/call.h"
#include "kelcore/journal_file.h"
#include "kelcore/journal_state.h"
#include "kelcore/language.h"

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
                 "Records a short session of two demo classes (objects created and passed on,\n"
                 "a property read and set, arrays, a string with quotes and non-ASCII\n"
                 "characters, a failing call, a nested call) into one journal per language.\n\n"
                 "  --language L  record only this language (default: all)\n"
                 "  --format F    file format of every journal (default: each language's\n"
                 "                own; C++ journals are always ASCII)\n"
                 "  --output DIR  folder for the journals (default: build/demo-journals)\n"
                 "  --quiet       do not show the Visual Basic journal\n"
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

// The session a user might record: every top-level call comes from a
// managed caller, as the host's automation interface makes them.
void record_session() {
    const unsigned session = fake_host::SessionTag();
    unsigned gear = 0;
    unsigned shaft = 0;
    KEL_start_wrapped_call();
    demo::WJ_Session_CreateWidget(session, "Gear \"\xC3\x98" "12\" f\xC3\xBCr Welle", 12, &gear);
    KEL_start_wrapped_call();
    demo::WJ_Session_CreateWidget(session, "Shaft", 40, &shaft);
    KEL_start_wrapped_call();
    demo::WJ_Session_Connect(session, gear, shaft);

    const char *name = nullptr;
    KEL_start_wrapped_call();
    demo::WJ_Widget_GetName(gear, &name);
    KEL_start_wrapped_call();
    demo::WJ_Widget_SetSize(shaft, 45);

    const unsigned widgets[] = {gear, shaft};
    const double offsets[] = {0.0, 12.5};
    KEL_start_wrapped_call();
    demo::WJ_Session_Arrange(session, 2, widgets, offsets);

    KEL_set_error_mode(1);
    KEL_start_wrapped_call();
    demo::WJ_Widget_Weld(gear);

    unsigned copy = 0;
    KEL_start_wrapped_call();
    demo::WJ_Session_Duplicate(session, shaft, &copy);
    KEL_start_wrapped_call();
    demo::WJ_Session_Connect(session, copy, gear);
}

bool record_journal(const Language &language, const Options &options, std::string &path) {
    KEL_set_journal_language(language.language);
    if (options.format != nullptr)
        KEL_set_file_format(options.format->format);
    path = options.output + "/demo_session" + KEL_get_journal_extension();
    std::remove(path.c_str());
    KEL_set_journal_file(path.c_str());
    KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
    record_session();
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
    demo::DefineClasses();

    std::string vb_path;
    bool failed = false;
    std::printf("kelcore demo: journals of one recorded session\n");
    for (const Language *language : options.languages) {
        std::string path;
        if (!record_journal(*language, options, path)) {
            std::fprintf(stderr, "kel_demo: no %s journal was written to %s\n", language->title,
                         path.c_str());
            failed = true;
            continue;
        }
        std::printf("  %-13s %s\n", language->title, path.c_str());
        if (language->language == KEL_LANGUAGE_VB)
            vb_path = path;
    }

    if (options.show && !vb_path.empty()) {
        char *text = nullptr;
        if (KEL_read_file_as_string(vb_path.c_str(), &text) == 0 && text != nullptr) {
            std::printf("\n---- %s ----\n%s\n", vb_path.c_str(), text);
            SM_free(text);
        }
    }
    return failed ? 1 : 0;
}
