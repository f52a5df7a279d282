#include "engine/journal/journal_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "autotest/object_printer.hpp"
#include "autotest/test_log_stream.hpp"
#include "basalt/error.h"
#include "basalt/replacement_file.hpp"
#include "basalt/settings.h"
#include "basalt/sm.h"
#include "basalt/str.h"
#include "basalt/text.h"
#include "basalt/threading.hpp"
#include "engine/call/c_entry_guard.hpp"
#include "engine/journal/emitter.hpp"
#include "engine/journal/journal_control.hpp"
#include "engine/journal/journal_encoding.hpp"
#include "engine/journal/journal_exit_gate.hpp"
#include "engine/journal/journal_state.hpp"
#include "engine/journal/language_select.hpp"
#include "kelcore/autotest.hpp"
#include "kelcore/test_print.hpp"
#include "engine/process_state.hpp"

namespace {

struct JournalFile {
    KEL_file_format_t requested_format = KEL_FILE_FORMAT_UTF16LE;
    KEL_file_format_t current_format = KEL_FILE_FORMAT_UTF16LE;
    char *path = nullptr; // persistent
    // Read by the recording thread before each statement, and set to null by
    // an exit handler that closes the journal on another thread.
    std::atomic<FILE *> file{nullptr};
    // The process that opened the file: a child forked from it inherits the
    // stream but not the file, which it never writes or ends.
    pid_t owner = 0;
    FILE *inherited = nullptr; // the parent's stream, kept, never used
    bool fork_handled = false;
    bool close_at_exit = false;
    bool write_failure_noted = false;
    // The earlier file at the path was emptied to be written in place: a
    // failed write leaves neither its text nor a whole journal.
    bool earlier_text_lost = false;
    // The journal's head (header comment and prologue) passed the text
    // gate: its end is written exactly then.
    bool head_written = false;
    // While the journal opens, a failed write fails the open: the reason is
    // kept here instead of being noted.
    bool opening = false;
    std::string open_failure;
};

ProcessState<JournalFile> g_journal;

inline JournalFile &journal() { return *g_journal; }

void close_journal_file(JournalFile &state, std::exception_ptr &first_error);

// The exit interrupted the main thread while it handed a statement to the
// journal (a host's signal handler exited): the journal is cut back to its
// last statement written whole, as a kill would leave it, and nothing
// written after (the bytes still held, the flush of the process's end)
// reaches it. False when there was no such write.
bool leave_journal_cut_mid_statement() {
    JournalFile &state = journal();
    if (Orv::Kel::internal::g_journal_bytes_in_flight == 0 || state.file == nullptr ||
        state.owner != getpid())
        return false;
    const bool left =
        Orv::System::LeaveAsKilled(state.file, Orv::Kel::internal::g_journal_whole_bytes);
    ERROR_note(__FILE__, __LINE__,
               "KEL - journal %s left without its closing lines: the process ended while the "
               "library was writing it%s",
               state.path != nullptr ? state.path : "<no path>",
               left ? "" : "; the statement under way could not be cut off");
    return true;
}

void close_at_exit() {
    kel_mark_files_taken_at_exit();
    // An exit the main thread made from inside the library's own write of a
    // file (a host's signal handler): what was under way is cut off, as a
    // kill would; a file it was not writing is closed whole.
    if (Orv::System::Threading::Thread::IsMainThread()) {
        if (Orv::Kel::internal::kel_test_log_cut_mid_piece())
            Orv::Kel::internal::kel_leave_test_log_at_exit(Orv::Kel::internal::kLeftMidPiece);
        if (leave_journal_cut_mid_statement()) {
            try {
                KEL_test_close_output_file();
            } catch (...) {
            }
            return;
        }
    }
    // When the process ends on another thread than the main one, the main
    // thread may still be recording: the journal is closed once it is
    // between statements and has stopped, and only the file is closed (what
    // else the close resets may still be in use there).
    if (!kel_take_journal_at_exit()) {
        // Held up inside a statement, the main thread may be inside a print
        // as well.
        Orv::Kel::internal::kel_leave_test_log_at_exit(Orv::Kel::internal::kLeftByAnotherThread);
        return;
    }
    // A main thread held up in the middle of a print is writing the test
    // log, which is left as it is; so is the journal, whose close would
    // print into the log.
    if (!Orv::Kel::internal::kel_take_test_log_at_exit()) {
        if (journal().file != nullptr)
            ERROR_note(__FILE__, __LINE__,
                       "KEL - journal %s left without its closing lines: the process ended on "
                       "another thread while the main thread was printing the test log",
                       journal().path != nullptr ? journal().path : "<no path>");
        return;
    }
    const bool main_thread = Orv::System::Threading::Thread::IsMainThread();
    try {
        if (main_thread) {
            kel_close_journal();
        } else {
            std::exception_ptr ignored;
            close_journal_file(journal(), ignored);
        }
    } catch (...) {
        // Nothing can report an error at process exit.
    }
    // The journal's close has closed its log; one opened without a journal
    // is closed here. A log that could not be written is said in the system
    // log; nothing can be raised at process exit.
    try {
        KEL_test_close_output_file();
    } catch (...) {
    }
}

// In a process that did not open the journal (a forked child): the stream
// is let go without a byte of it written, the parent's text still buffered
// included, and the journal is no longer open here.
void let_go_of_inherited_journal() {
    JournalFile &state = journal();
    if (state.file == nullptr)
        return;
    __fpurge(state.file);
    state.inherited = state.file;
    state.file = nullptr;
}

void write_header_comment() {
    ENV_version_t version{};
    if (ENV_ask_version(&version) != 0)
        version.text[0] = '\0';
    const char *user = MACH_ask_username();
    const char *time = ERROR_timestamp();
    TEXT_s *header = TEXT_format_string("%s\nJournal created by %s on %s\n\n", version.text,
                                        user != nullptr ? user : "", time != nullptr ? time : "");
    // The header is always plain comment lines: log-line statements before
    // the prologue would not compile.
    if (header != nullptr)
        kel_write_plain_comment(TEXT_ask_utf8(header));
    TEXT_free(header);
}

// Joins lines, each followed by "\n", into a new string.
char *join_lines(int count, char **lines) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += lines[i];
        text += '\n';
    }
    return SM_string_copy(text.c_str());
}

// Opens a file to read as a journal: a regular file only. A FIFO would
// wait for a writer for ever, a device could give anything, and a folder
// would read as an empty journal. Null, with why in reason, otherwise.
FILE *open_to_read(const char *path, std::string &reason) {
    if (path == nullptr) {
        reason = "the file has no name";
        return nullptr;
    }
    // Opened without waiting, so that a FIFO is refused rather than waited on.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    struct stat info;
    FILE *file = nullptr;
    if (fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = "it is not a file";
    else if ((file = fdopen(fd, "rb")) == nullptr)
        reason = std::strerror(errno);
    if (file == nullptr)
        close(fd);
    return file;
}

} // namespace

FILE *kel_journal_file() { return journal().file; }

const char *kel_journal_path() { return journal().path; }

void kel_set_requested_file_format(KEL_file_format_t format) { journal().requested_format = format; }

void kel_note_journal_write_failure() {
    JournalFile &state = journal();
    if (state.opening) {
        if (state.open_failure.empty())
            state.open_failure = std::strerror(errno);
        return;
    }
    if (state.write_failure_noted)
        return;
    state.write_failure_noted = true;
    ERROR_note(__FILE__, __LINE__, "KEL - journal text could not be written to %s%s\n",
               state.path != nullptr ? state.path : "<no path>",
               state.earlier_text_lost ? "; its earlier text is lost" : "");
}

// The journal is made beside its name and put in place once its header is
// written: an earlier journal of that name stays whole when the new one
// cannot even start, and a link planted at the name is replaced rather than
// followed. From then on the journal grows in place, one statement a write.
// A journal that cannot be opened leaves recording on without a file (a host
// may start recording before its journal folder exists); the system log says
// why, once for each open.
bool kel_open_journal() {
    JournalFile &state = journal();
    const JournalWriteScope writing;
    // A journal is written in the language in force when it opens.
    kel_set_requested_language(KEL_get_journal_language());
    kel_apply_requested_language();
    state.current_format = state.requested_format;
    if (state.path == nullptr)
        return false;
    if (kel_files_taken_at_exit()) {
        ERROR_note(__FILE__, __LINE__,
                   "KEL - journal file %s not opened: the process is ending, and its journal "
                   "was closed",
                   state.path);
        return false;
    }
    if (!kel_is_valid_file_format(state.current_format)) {
        // Refused before the file exists, so no empty journal is left behind.
        ERROR_internal(__FILE__, __LINE__, "bad file format");
        return false;
    }
    Orv::System::ReplacementFile replacement(state.path);
    // An earlier journal written in place is spoilt by a failure: that is
    // said as a failed write that lost the earlier text.
    auto fail = [&state, &replacement](const std::string &reason) {
        ERROR_note(__FILE__, __LINE__, "KEL - journal file %s could not be %s: %s%s", state.path,
                   replacement.InPlace() ? "written" : "opened", reason.c_str(),
                   replacement.EarlierTextLost() ? "; its earlier text is lost" : "");
        return false;
    };
    if (replacement.Stream() == nullptr)
        return fail(replacement.Failure());
    struct Opening {
        JournalFile &state;
        ~Opening() { state.opening = false; }
    } opening{state};
    state.file = replacement.Stream();
    state.opening = true;
    state.open_failure.clear();
    state.write_failure_noted = false;
    if (!kel_write_bom(state.file, state.current_format,
                       kel_requested_language() != KEL_LANGUAGE_JAVA) ||
        std::fflush(state.file) != 0)
        kel_note_journal_write_failure();
    Orv::Kel::internal::g_journal_whole_bytes = ftello(state.file);
    kel_journal_line_number() = 1;
    kel_emitter_reset_for_open();
    // A journal started while recording is paused gets no head.
    state.head_written = kel_should_write_journal();
    try {
        write_header_comment();
        kel_language().WriteHeader();
    } catch (...) {
        state.file = nullptr;
        kel_emitter_reset_for_close();
        throw;
    }
    state.opening = false;
    if (!state.open_failure.empty() || !replacement.Commit(true)) {
        state.file = nullptr;
        kel_emitter_reset_for_close();
        return fail(!state.open_failure.empty() ? state.open_failure : replacement.Failure());
    }
    state.file = replacement.Release();
    state.earlier_text_lost = replacement.EarlierTextLost();
    state.owner = getpid();
    if (!state.fork_handled)
        state.fork_handled = pthread_atfork(nullptr, nullptr, let_go_of_inherited_journal) == 0;
    kel_close_files_at_exit();
    return true;
}

void kel_close_files_at_exit() {
    JournalFile &state = journal();
    if (!state.close_at_exit) {
        state.close_at_exit = true;
        std::atexit(close_at_exit);
    }
}

namespace {

// Writes the journal's closing lines and closes its file; the first error
// of a step is kept in first_error, the later steps run all the same.
void close_journal_file(JournalFile &state, std::exception_ptr &first_error) {
    if (state.file != nullptr && state.owner != getpid())
        let_go_of_inherited_journal();
    if (state.file == nullptr)
        return;
    auto run = [&first_error](auto step) {
        try {
            step();
        } catch (...) {
            if (!first_error)
                first_error = std::current_exception();
        }
    };
    // A statement still being written (host code it asked something closed
    // the journal, or exited) is left out whole; the journal's end is
    // written all the same.
    Orv::Kel::JournalOutsideStatement outside(true);
    kel_flush_journal_text();
    run([] { kel_autotest_print_at_close(); });
    // The end matches the head, whatever pause the journal is stopped in.
    if (state.head_written) {
        run([] {
            const JournalEndGate end;
            kel_language().WriteFooter();
        });
    }
    state.head_written = false;
    std::fclose(state.file);
    state.file = nullptr;
    kel_emitter_reset_for_close();
}

} // namespace

void kel_close_journal() {
    JournalFile &state = journal();
    const JournalWriteScope writing;
    std::exception_ptr first_error;
    close_journal_file(state, first_error);
    kel_free_sel_list();
    state.current_format = state.requested_format;
    try {
        kel_apply_requested_language();
    } catch (...) {
        if (!first_error)
            first_error = std::current_exception();
    }
    if (first_error)
        std::rethrow_exception(first_error);
}

void KEL_set_journal_file(const char *path) {
    kel_c_entry(
        "KEL_set_journal_file",
        [&] {
            JournalFile &state = journal();
            char *copy = SM_string_copy_persistent(path);
            SM_free(state.path);
            state.path = copy;
            if (path != nullptr && Orv::Kel::Autotest::IsEnabled()) {
                Orv::Kel::Autotest::SetNewXMLFilename(path, true, "--new.xml");
                Orv::Kel::Autotest::SetMasterXMLFilename(path, true, "--master.xml");
            }
        },
        [](int) {});
}

char *KEL_get_journal_file() {
    return kel_c_entry(
        "KEL_get_journal_file",
        [&]() -> char * {
            return SM_string_copy_persistent(journal().path);
        },
        [](int) -> char * { return nullptr; });
}

KEL_file_format_t KEL_set_file_format(KEL_file_format_t format) {
    JournalFile &state = journal();
    const KEL_file_format_t previous = state.requested_format;
    if (!kel_is_valid_file_format(format)) {
        ERROR_internal(__FILE__, __LINE__, "bad file format");
        return previous;
    }
    if (!kel_journal_state().IsRecording()) {
        if (Orv::Kel::Autotest::IsEnabled()) {
            state.requested_format = KEL_FILE_FORMAT_ASCII;
            ERROR_lprintf("KEL - File Format set to ASCII for AUTOTEST mode.\n");
            return previous;
        }
        if (format != previous && kel_current_backend_language() == KEL_LANGUAGE_CPP)
            ERROR_raise(__FILE__, __LINE__, KEL_ERR_FORMAT_FOR_LANGUAGE,
                        "Invalid file format for journal language");
    } else if (format != previous && kel_requested_language() == KEL_LANGUAGE_CPP) {
        ERROR_raise(__FILE__, __LINE__, KEL_ERR_FORMAT_FOR_LANGUAGE,
                    "Invalid file format for journal language");
    }
    state.requested_format = format;
    return previous;
}

KEL_file_format_t KEL_get_file_format() { return journal().requested_format; }

KEL_file_format_t KEL_get_current_file_format() { return journal().current_format; }

bool KEL_is_file_format_valid_for_lang(KEL_file_format_t format, KEL_journal_language_t language) {
    return !(language == KEL_LANGUAGE_CPP && format != KEL_FILE_FORMAT_ASCII);
}

int KEL_get_journal_format(const char *path, KEL_file_format_t *format) {
    return kel_c_entry(
        "KEL_get_journal_format",
        [&]() -> int {
            std::string reason;
            FILE *file = open_to_read(path, reason);
            if (file == nullptr)
                return 1;
            KEL_file_format_t sniffed = KEL_FILE_FORMAT_ASCII;
            kel_sniff_bom(file, &sniffed);
            // A file that cannot be read has no format, not that of an empty one.
            const bool read = std::ferror(file) == 0;
            std::fclose(file);
            if (!read)
                return 1;
            if (format != nullptr)
                *format = sniffed;
            return 0;
        },
        [](int code) -> int { return code; });
}

int KEL_read_file(const char *path, int *count, char ***lines) {
    return kel_c_entry(
        "KEL_read_file",
        [&]() -> int {
            int ignored_count = 0;
            char **ignored_lines = nullptr;
            if (count == nullptr || lines == nullptr) {
                ERROR_internal(__FILE__, __LINE__, "KEL_read_file: null result pointer");
                count = &ignored_count;
                lines = &ignored_lines;
            }
            *count = 0;
            *lines = nullptr;
            std::string reason;
            FILE *file = open_to_read(path, reason);
            if (file == nullptr) {
                ERROR_note(__FILE__, __LINE__, "KEL - journal %s could not be read: %s",
                           path != nullptr ? path : "(null)", reason.c_str());
                return KEL_ERR_FILE_OPEN_FAILED;
            }
            int code = kel_read_lines(file, path, count, lines);
            std::fclose(file);
            kel_free_lines(ignored_count, ignored_lines);
            return code;
        },
        [](int code) -> int { return code; });
}

int KEL_read_file_as_string(const char *path, char **text) {
    return kel_c_entry(
        "KEL_read_file_as_string",
        [&]() -> int {
            if (text == nullptr) {
                ERROR_internal(__FILE__, __LINE__, "KEL_read_file_as_string: null result pointer");
                return KEL_ERR_FILE_OPEN_FAILED;
            }
            *text = nullptr;
            int count = 0;
            char **lines = nullptr;
            int code = KEL_read_file(path, &count, &lines);
            if (code != 0)
                return code;
            *text = join_lines(count, lines);
            kel_free_lines(count, lines);
            return 0;
        },
        [](int code) -> int { return code; });
}

int KEL_get_current_journal_contents_as_string(char **text) {
    return kel_c_entry(
        "KEL_get_current_journal_contents_as_string",
        [&]() -> int {
            const JournalWriteScope reading;
            FILE *file = journal().file;
            if (file == nullptr || text == nullptr)
                return 0;
            std::fflush(file);
            long position = std::ftell(file);
            std::fseek(file, 0, SEEK_SET);
            int count = 0;
            char **lines = nullptr;
            int code = kel_read_lines(file, nullptr, &count, &lines);
            std::fseek(file, position, SEEK_SET);
            if (code != 0)
                return code;
            *text = join_lines(count, lines);
            kel_free_lines(count, lines);
            return 0;
        },
        [](int code) -> int { return code; });
}

namespace {

// A text written whole is encoded a piece at a time: besides the caller's
// text, writing it takes room for one piece, however long the text is.
constexpr std::size_t kTextPiece = 64 * 1024;

// Where a piece that may reach limit ends: before the byte that starts the
// character limit is in, so that no character is cut in two and the pieces
// encode as the whole text does. A byte three continuation bytes away from
// any start belongs to no character (it is a stray byte) and may be cut at.
const char *piece_end(const char *limit) {
    for (const char *at = limit; at + 3 >= limit; --at) {
        if ((static_cast<unsigned char>(*at) & 0xC0) != 0x80)
            return at;
    }
    return limit;
}

// Hands the text encoded in the format, its byte-order mark first, to put a
// piece at a time; false as soon as put answers false.
template <class Put> bool encode_in_pieces(const char *text, KEL_file_format_t format, Put put) {
    JournalBytes encoded;
    // The byte-order mark is U+FEFF in the file's encoding; ASCII has none.
    bool at_line_start = true;
    if (format != KEL_FILE_FORMAT_ASCII)
        kel_encode_text(encoded, format, 0, &at_line_start, "\xEF\xBB\xBF", nullptr);
    std::string piece;
    const char *const end = text + std::strlen(text);
    const char *start = text;
    do {
        const bool last = static_cast<std::size_t>(end - start) <= kTextPiece;
        const char *stop = last ? end : piece_end(start + kTextPiece);
        piece.assign(start, stop);
        kel_encode_text(encoded, format, 0, &at_line_start, piece.c_str(), nullptr);
        if (!put(encoded))
            return false;
        encoded.Clear();
        start = stop;
    } while (start < end);
    return true;
}

} // namespace

int KEL_write_file(const char *path, const char *text, KEL_file_format_t format) {
    return kel_c_entry(
        "KEL_write_file",
        [&]() -> int {
            if (text == nullptr)
                text = "";
            if (format == KEL_FILE_FORMAT_ASCII && !STR_is_ascii(text))
                return KEL_ERR_ASCII_NON_ASCII;
            if (!kel_is_valid_file_format(format)) {
                // Checked before the file is created: no empty file is left behind.
                ERROR_internal(__FILE__, __LINE__, "bad file format");
                return KEL_ERR_OPEN_FOR_WRITE;
            }
            auto fail = [path](const std::string &reason, int code) {
                ERROR_note(__FILE__, __LINE__, "KEL - file %s could not be written: %s",
                           path != nullptr ? path : "(null)", reason.c_str());
                return code;
            };
            // The room the file needs is counted by encoding the text once
            // without keeping it; that pass writes no journal line.
            std::size_t size = 0;
            const int line = kel_journal_line_number();
            encode_in_pieces(text, format, [&size](const JournalBytes &piece) {
                size += piece.Size();
                return true;
            });
            kel_journal_line_number() = line;
            // Written beside its name and put in place once whole: an earlier
            // file stays whole when this one cannot be written, and a link
            // planted at the name is replaced, never followed.
            Orv::System::ReplacementFile file(path, size);
            if (file.Stream() == nullptr)
                return fail(file.Failure(),
                            file.InPlace() ? KEL_ERR_JOURNAL_IO : KEL_ERR_OPEN_FOR_WRITE);
            // The file was made (or the earlier one is written): a failure now
            // is one of writing it.
            const bool written =
                encode_in_pieces(text, format, [&file](const JournalBytes &piece) {
                    return file.Write(std::string_view(piece.Data(), piece.Size()));
                });
            if (!written || !file.Commit())
                return fail(file.Failure(), KEL_ERR_JOURNAL_IO);
            return 0;
        },
        [](int code) -> int { return code; });
}
