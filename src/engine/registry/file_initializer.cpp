#include "kelcore/file_initializer.hpp"

#include <cstring>

#include "basalt/error.h"

namespace Orv {
namespace Kel {

// Zero before any constructor runs, whatever the order of static
// initialisation across files.
FileInitializer::FunctionMap *FileInitializer::m_functionMap = nullptr;
FileInitializer::FunctionMap *FileInitializer::m_destructionFunctionMap = nullptr;

FileInitializer::FileInitializer(const char *name, Function init, Function term) : m_name(nullptr) {
    if (name == nullptr) {
        ERROR_internal(__FILE__, __LINE__, "KEL file initializer without a name");
        return;
    }
    const char *underscore = std::strchr(name, '_');
    m_name = underscore != nullptr ? underscore + 1 : name;
    if (m_functionMap == nullptr) {
        m_functionMap = new FunctionMap;
        m_destructionFunctionMap = new FunctionMap;
    }
    m_functionMap->insert({m_name, init});
    m_destructionFunctionMap->insert({m_name, term});
}

FileInitializer::~FileInitializer() {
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
    if (found->second != nullptr)
        found->second();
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
