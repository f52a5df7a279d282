#include "kelcore/file_initializer.hpp"

#include <cstring>
#include <mutex>
#include <type_traits>

#include "basalt/error.h"

namespace Orv {
namespace Kel {

// Zero before any constructor runs, whatever the order of static
// initialisation across files.
FileInitializer::FunctionMap *FileInitializer::m_functionMap = nullptr;
FileInitializer::FunctionMap *FileInitializer::m_destructionFunctionMap = nullptr;

namespace {

// Guards both maps. The static objects are destroyed by whichever threads
// call exit(), several at once, each running destructors of its own; a
// file's term function runs under it too, so that two of them never change
// the class registry at once. Recursive: a term function may look a class
// up. Never destroyed (trivially destructible), so later destructors find
// it.
std::recursive_mutex g_maps_mutex;
static_assert(std::is_trivially_destructible_v<std::recursive_mutex>);

} // namespace

FileInitializer::FileInitializer(const char *name, Function init, Function term) : m_name(nullptr) {
    if (name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "KEL file initializer without a name");
        return;
    }
    const char *underscore = std::strchr(name, '_');
    m_name = underscore != nullptr ? underscore + 1 : name;
    const std::lock_guard<std::recursive_mutex> lock(g_maps_mutex);
    if (m_functionMap == nullptr) {
        m_functionMap = new FunctionMap;
        m_destructionFunctionMap = new FunctionMap;
    }
    m_functionMap->insert({m_name, init});
    m_destructionFunctionMap->insert({m_name, term});
}

FileInitializer::~FileInitializer() {
    const std::lock_guard<std::recursive_mutex> lock(g_maps_mutex);
    if (m_name == nullptr || m_destructionFunctionMap == nullptr)
        return;
    auto term = m_destructionFunctionMap->find(m_name);
    if (term != m_destructionFunctionMap->end() && term->second != nullptr)
        term->second();
    m_functionMap->erase(m_name);
    m_destructionFunctionMap->erase(m_name);
}

FileInitializer &FileInitializer::operator=(const FileInitializer &other) {
    m_name = other.m_name;
    return *this;
}

bool FileInitializer::InitializeQuiet(const char *name) {
    std::unique_lock<std::recursive_mutex> lock(g_maps_mutex);
    if (m_functionMap == nullptr) {
        ERROR_internal(__FILE__, __LINE__,
                       "Trying to initialize KEL file %s before any files are registered",
                       name ? name : "(null)");
        return false;
    }
    if (name == nullptr)
        return false;
    auto found = m_functionMap->find(name);
    if (found == m_functionMap->end())
        return false;
    const Function init = found->second;
    // The init function defines classes, which may look up and initialise
    // others: it runs unlocked.
    lock.unlock();
    if (init != nullptr)
        init();
    return true;
}

bool FileInitializer::Initialize(const char *name) {
    if (InitializeQuiet(name))
        return true;
    ERROR_internal(__FILE__, __LINE__, "Trying to initialize KEL file %s which is not registered",
                   name ? name : "(null)");
    return false;
}

void FileInitializer::ListAll() {
    const std::lock_guard<std::recursive_mutex> lock(g_maps_mutex);
    if (m_functionMap == nullptr) {
        ERROR_lprintf("KEL::FileInitializer: no classes registered\n");
        return;
    }
    ERROR_lprintf("KEL::FileInitializer: known classes\n");
    for (const auto &entry : *m_functionMap)
        ERROR_lprintf("  %s\n", entry.first);
}

} // namespace Kel
} // namespace Orv
