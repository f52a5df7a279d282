// A file written under a short name of its own beside its target and renamed
// over the target once it is complete: the journal, the test log, a profile,
// a text written whole and the registry store are written so. Until then an earlier file of that
// name stays whole; a link planted at the name is replaced, never followed
// into another file; a file that fails half-way is removed, not left at the
// name. A file its user could not write in place is never replaced. Where a
// new file would change who may read or write the file, the earlier file is
// written in place instead, as editors do; but never a file someone else
// left in a sticky folder anyone may write, and never emptied before there
// is room for a new text of known size. While the earlier file is written in
// place, its writer holds an exclusive lock on it (flock): a reader that
// takes the file's shared lock never sees half a text.
#ifndef BASALT_REPLACEMENT_FILE_HPP
#define BASALT_REPLACEMENT_FILE_HPP

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "basalt/export.h"

namespace Orv {
namespace System {

class BASALT_API ReplacementFile {
public:
    // The size of a text that is written as it comes (a journal, a test log).
    static constexpr std::size_t kStreamed = SIZE_MAX;

    // Makes a new file exclusively in the target's folder, open for reading
    // and writing, with the permissions, group and extended attributes (its
    // access control list among them) of the earlier file; where there is
    // none, with what a creating open(..., 0666) gives in that folder: its
    // default access list where it has one, the file-creation mask where
    // not. Refused: a name held by anything but a file or a link (a folder,
    // a device), and an earlier file without write permission for the
    // process's user. The earlier file is written in place instead (a link
    // is not followed), keeping its owner, group, mode, other names and
    // extended attributes, when it is another user's, when it has more than
    // one name, when the folder takes no new file, or when the new file
    // cannot be given the earlier one's extended attributes or group. Refused
    // in place: a file that is neither the user's nor the folder's owner's
    // in a sticky folder anyone may write (someone else put it there). A
    // text of known size gets its room before the earlier file is touched
    // (a full disk leaves it whole, as a failed write) and is written over
    // it; a streamed text empties it first.
    explicit ReplacementFile(const char *target, std::size_t size = kStreamed);
    // Closes the file and, unless it was put in place, removes it.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // The stream to write, or null when the file could not be made.
    FILE *Stream() const { return stream_; }
    // Writes the bytes; false when they could not all be written.
    bool Write(std::string_view bytes);
    // Puts the file in place of its target once all that was written has
    // reached the disk; the stream is closed first (its close checked)
    // unless it is kept open for Release.
    bool Commit(bool keep_open = false);
    // After Commit(true): the stream, now the caller's to close.
    FILE *Release();
    // Whether the earlier file itself is written: a failure is one of
    // writing it, not of making a new file.
    bool InPlace() const { return in_place_; }
    // Whether the earlier file's text is gone (emptied for a streamed text):
    // a failure now leaves neither text.
    bool EarlierTextLost() const { return emptied_; }
    // Why the first step that failed failed ("" while none has).
    const std::string &Failure() const { return failure_; }

private:
    bool Fail(const char *reason);
    int MakeTemporary(mode_t mode);
    void OpenInPlace(const struct ::stat &earlier, std::size_t size);

    std::string target_;
    std::string temporary_; // empty while the target itself is written
    FILE *stream_ = nullptr;
    bool placed_ = false;
    bool in_place_ = false;
    bool emptied_ = false;
    // Written over the earlier text, whose rest is cut off when committed.
    bool written_over_ = false;
    std::string failure_;
};

// Leaves a file written as it comes as a kill would leave it at `length`:
// what the stream still buffers is dropped, the file is cut at length, and
// whatever the stream writes from then on (the rest of a write an exit
// interrupted, the flush of every stream at the process's end) goes
// nowhere. False when the file could not be cut or the stream sent away.
BASALT_API bool LeaveAsKilled(FILE *stream, off_t length);

} // namespace System
} // namespace Orv

#endif
