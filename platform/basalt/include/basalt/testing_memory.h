/* Test hooks of the storage manager, the allocator and text objects, and the
 * locale character set. Not for production callers. */
#ifndef BASALT_TESTING_MEMORY_H
#define BASALT_TESTING_MEMORY_H

#include <string>

#include "basalt/export.h"
#include "basalt/text.h"

namespace basalt_test {

enum class BlockType { Transient, Persistent, Any };

/* Storage-manager blocks alive now, of one type or of both. */
BASALT_API long LiveBlocks(BlockType type = BlockType::Any);
/* Text objects alive now. */
BASALT_API long LiveTexts();
/* Blocks of Orv::Memory::CppMemory alive now. */
BASALT_API long LiveCppBlocks();
/* True when p is the start of a live storage-manager block. */
BASALT_API bool IsSmBlock(const void *p);
/* True when text is a live text object marked persistent. */
BASALT_API bool IsPersistentText(const TEXT_s *text);

/* The character set of "locale" strings, by its iconv name ("UTF-8",
 * "ISO-8859-1", "ANSI_X3.4-1968", ...). False, and no change, when iconv
 * does not know the name. The default is "UTF-8". */
BASALT_API bool SetLocaleCharset(const char *name);

/* Remembers the live counts of blocks, texts and C++ blocks when made;
 * Clean() tells whether they are the same now, Report() says what differs. */
class BASALT_API ScopedLeakCheck {
public:
    ScopedLeakCheck();
    bool Clean() const;
    std::string Report() const;

private:
    long transient_;
    long persistent_;
    long texts_;
    long cpp_;
};

} // namespace basalt_test

#endif
