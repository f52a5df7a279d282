// A file written under a name of its own beside its target and renamed over
// the target once it is complete. Until then an earlier file of that name
// stays whole; a link planted at the name is replaced, never followed into
// another file; a file that fails half-way is removed, not left at the name.
#ifndef KELCORE_ENGINE_JOURNAL_REPLACEMENT_FILE_HPP
#define KELCORE_ENGINE_JOURNAL_REPLACEMENT_FILE_HPP

#include <cstdio>
#include <string>

#include "kelcore/export.h"

namespace Orv {
namespace Kel {
namespace internal {

class KEL_INTERNAL ReplacementFile {
public:
    // Makes "<target>.XXXXXX" exclusively, open for reading and writing, with
    // the permissions the earlier file had when it is the process user's own,
    // otherwise a new file's (0666 less the file-creation mask). A name held
    // by anything but a file or a link (a folder, a device) is refused.
    explicit ReplacementFile(const char *target);
    // Closes the file and, unless it was put in place, removes it.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // The stream to write, or null when the file could not be made.
    FILE *Stream() const { return stream_; }
    // Writes the bytes; false when they could not all be written.
    bool Write(const std::string &bytes);
    // Puts the file in place of its target once all that was written has
    // reached the disk; the stream is closed first (its close checked)
    // unless it is kept open for Release.
    bool Commit(bool keep_open = false);
    // After Commit(true): the stream, now the caller's to close.
    FILE *Release();
    // Why the first step that failed failed ("" while none has).
    const std::string &Failure() const { return failure_; }

private:
    bool Fail(const char *reason);

    std::string target_;
    std::string temporary_;
    FILE *stream_ = nullptr;
    bool in_place_ = false;
    std::string failure_;
};

} // namespace internal
} // namespace Kel
} // namespace Orv

#endif
