// The journal file: its path and format, opening with byte-order mark, header
// comment and prologue, and closing with the epilogue. Main thread only.
#ifndef KELCORE_ENGINE_JOURNAL_FILE_HPP
#define KELCORE_ENGINE_JOURNAL_FILE_HPP

#include <cstddef>
#include <cstdio>

#include "kelcore/export.h"
#include "kelcore/journal_file.h"

// Codes of the library's message table used by the journal files.
constexpr int KEL_ERR_ASCII_NON_ASCII = 3615001;
constexpr int KEL_ERR_JOURNAL_IO = 3615002;
constexpr int KEL_ERR_OPEN_FOR_WRITE = 3615003;
constexpr int KEL_ERR_FORMAT_FOR_LANGUAGE = 3615018;
constexpr int KEL_ERR_FILE_OPEN_FAILED = 3615032;
constexpr int KEL_ERR_NOT_LEGAL_UTF8 = 3615034;
constexpr int KEL_ERR_NOT_LOCALE_TEXT = 3615035;

// The open journal file, or null.
KEL_INTERNAL FILE *kel_journal_file();
// The journal path (owned by the library), or null.
KEL_INTERNAL const char *kel_journal_path();
KEL_INTERNAL void kel_set_requested_file_format(KEL_file_format_t format);

// Opens the journal at the start of recording; false when no file could be
// opened: without a path silently, otherwise with a note in the system log
// naming the file and the reason.
KEL_INTERNAL bool kel_open_journal();
// Closes the journal: epilogue, file closed, selection list freed, a
// language requested meanwhile applied. Everything is closed and reset even
// when a step raises; the first error is then raised again.
KEL_INTERNAL void kel_close_journal();
// Registers, the first time it is called, the exit handler that closes an
// open journal (its epilogue written) and then an open test log.
KEL_INTERNAL void kel_close_files_at_exit();
// Notes once per journal that its text could not be written.
KEL_INTERNAL void kel_note_journal_write_failure();
// Writes bytes to a stream a quarter megabyte at a time: the kernel takes
// a write of megabytes at once several times longer than the same bytes in
// such pieces (a statement on many objects runs to megabytes). True when
// every byte was written. Inline: every statement is written through it,
// and most take one piece.
inline bool kel_write_in_pieces(FILE *file, const char *bytes, std::size_t size) {
    constexpr std::size_t kPiece = 256 * 1024;
    while (size > kPiece) {
        if (std::fwrite(bytes, 1, kPiece, file) != kPiece)
            return false;
        bytes += kPiece;
        size -= kPiece;
    }
    return std::fwrite(bytes, 1, size, file) == size;
}

#endif
