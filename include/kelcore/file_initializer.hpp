// Binding files register their init and term functions under their class's
// short name when the library loads. The engine runs the init function the
// first time it needs a class of that file (lazy class definition) and the
// term function when the file's initialiser is destroyed at unload.
#ifndef KELCORE_FILE_INITIALIZER_HPP
#define KELCORE_FILE_INITIALIZER_HPP

#include <cstring>
#include <map>

#include "kelcore/export.h"

namespace Orv {
namespace Kel {

class KEL_API FileInitializer {
public:
    typedef void (*Function)();

    struct CompareNames {
        bool operator()(const char *a, const char *b) const { return std::strcmp(a, b) < 0; }
    };
    typedef std::map<const char *, Function, CompareNames> FunctionMap;

    // Registers under the text after the first '_' of name (or the whole
    // name). The name must outlive the initialiser; it is not copied. A
    // name already registered keeps its first functions.
    FileInitializer(const char *name, Function init, Function term);
    // Runs the term function registered under the name, then unregisters it.
    ~FileInitializer();
    FileInitializer &operator=(const FileInitializer &other);

    // Runs the init function registered under the name (every time): true.
    // False when no file has that name. Before any file is registered at
    // all: an internal error and false.
    static bool InitializeQuiet(const char *name);
    // InitializeQuiet; an unknown name is an internal error.
    static bool Initialize(const char *name);
    // Writes the registered names to the system log.
    static void ListAll();

    const char *GetName() const { return m_name; }

    // Created by the first initialiser, never freed: initialisers are static
    // objects of other files, constructed and destroyed in any order.
    static FunctionMap *m_functionMap;
    static FunctionMap *m_destructionFunctionMap;

private:
    FileInitializer() : m_name(nullptr) {}
    FileInitializer(const FileInitializer &) = delete;

    const char *m_name;
};

} // namespace Kel
} // namespace Orv

#endif
