// What a C++ journal's first include provides on the host: the export mark
// of its entries. Journals of the tests are linked with stub_main.cpp.
#ifndef YT_DEFS_H
#define YT_DEFS_H

#define DllExport __attribute__((visibility("default")))

#endif
