// Orv::Kel::Autotest: the process-wide autotest settings and the two of them
// that are kept in the current user's registry.
#include "kelcore/autotest.hpp"

#include <cstring>
#include <string>

#include "basalt/cfi.h"
#include "basalt/error.h"
#include "basalt/registry.h"
#include "basalt/sm.h"

namespace Orv {
namespace Kel {

namespace {

// The key is handed over with one backslash more than its name has.
const char kel_registry_key[] =
    "HKEY_CURRENT_USER\\Software\\Varnholt Solutions\\QX\\@@@\\General\\Debug\\"
    "AutotestPreferences\\";
const char kel_language_value[] = "AutotestLanguage";
const char kel_validate_mode_value[] = "AutoValidateMode";

// Replaces a stored value. Results are not examined: the preferences are a
// convenience for the next session, never a reason to fail this one.
void kel_store_preference(const char *value_name, int value)
{
    REG_delete_value(kel_registry_key, value_name);
    REG_store_int(kel_registry_key, value_name, value);
}

// The new name for a test log: the path, reduced to its file part
// when asked, without its extension, followed by the suffix.
std::string kel_derive_log_name(const char *spec, bool file_part_only, const char *suffix)
{
    std::string name = spec;
    if (file_part_only) {
        char *dir = nullptr;
        char *file = nullptr;
        CFI_split_filespec(spec, -1, &dir, &file);
        name = file ? file : "";
        SM_free(dir);
        SM_free(file);
    }
    // Only a '.' in the last component starts an extension: a directory
    // such as "v1.2" must survive a file name that has none.
    const std::string::size_type last_separator = name.find_last_of("/\\");
    const std::string::size_type dot = name.find_last_of('.');
    if (dot != std::string::npos &&
        (last_separator == std::string::npos || dot > last_separator)) {
        name.erase(dot);
    }
    if (suffix)
        name += suffix;
    return name;
}

void kel_set_log_name(char *&member, const char *spec, bool file_part_only, const char *suffix)
{
    char *old = member;
    member = spec ? SM_string_copy_persistent(
                        kel_derive_log_name(spec, file_part_only, suffix).c_str())
                  : nullptr;
    SM_free(old);
}

} // namespace

bool Autotest::m_enabled = false;
bool Autotest::m_monitor_update = false;
AutotestMode::Level Autotest::m_autotest_mode = AutotestMode::NoPrinting;
int Autotest::m_language = 0;
char *Autotest::new_xml_filename = nullptr;
char *Autotest::master_xml_filename = nullptr;
bool Autotest::m_customOptionOverride = false;
PrintTestDataOptions::PrintLevel Autotest::m_printLevel = PrintTestDataOptions::StandardPart;
PrintTestDataOptions::SubobjectNesting Autotest::m_subobjectNesting =
    PrintTestDataOptions::AfterObject;
PrintTestDataOptions::ObjectDetails Autotest::m_objectDetails =
    PrintTestDataOptions::ReferenceOnly;
CollectorOptions::Validation Autotest::m_collectorValidation =
    CollectorOptions::NoCollectorValidation;

bool Autotest::IsEnabled() { return m_enabled; }

void Autotest::Enable(bool on)
{
    m_enabled = on;
    ERROR_lprintf("Orv::Kel::Autotest is enabled = %d\n", on ? 1 : 0);
    if (!on)
        Disable();
}

void Autotest::Disable()
{
    SM_free(new_xml_filename);
    new_xml_filename = nullptr;
    SM_free(master_xml_filename);
    master_xml_filename = nullptr;
}

bool Autotest::IsMonitoringUpdate() { return m_monitor_update; }

AutotestMode::Level Autotest::GetValidationMode() { return m_autotest_mode; }

void Autotest::SetValidationMode(AutotestMode::Level mode)
{
    m_autotest_mode = mode;
    m_monitor_update = (mode == AutotestMode::PrintAfterEachCall);
    kel_store_preference(kel_validate_mode_value, mode);
}

void Autotest::LoadRegistryData()
{
    REG_ask_int(kel_registry_key, kel_language_value, &m_language, 0);
    int mode = 0;
    REG_ask_int(kel_registry_key, kel_validate_mode_value, &mode, 0);
    m_autotest_mode = static_cast<AutotestMode::Level>(mode);
}

int Autotest::GetLanguage() { return m_language; }

void Autotest::SetLanguage(int language)
{
    m_language = language;
    kel_store_preference(kel_language_value, language);
}

char *Autotest::GetNewXMLFilename() { return SM_string_copy_persistent(new_xml_filename); }

char *Autotest::GetMasterXMLFilename() { return SM_string_copy_persistent(master_xml_filename); }

void Autotest::SetNewXMLFilename(const char *spec, bool file_part_only, const char *suffix)
{
    kel_set_log_name(new_xml_filename, spec, file_part_only, suffix);
}

void Autotest::SetMasterXMLFilename(const char *spec, bool file_part_only, const char *suffix)
{
    kel_set_log_name(master_xml_filename, spec, file_part_only, suffix);
}

bool Autotest::GetCustomOptionOverride() { return m_customOptionOverride; }
void Autotest::SetCustomOptionOverride(bool on) { m_customOptionOverride = on; }

PrintTestDataOptions::PrintLevel Autotest::GetPrintLevel() { return m_printLevel; }
void Autotest::SetPrintLevel(PrintTestDataOptions::PrintLevel level) { m_printLevel = level; }

PrintTestDataOptions::SubobjectNesting Autotest::GetSubobjectNesting()
{
    return m_subobjectNesting;
}
void Autotest::SetSubobjectNesting(PrintTestDataOptions::SubobjectNesting nesting)
{
    m_subobjectNesting = nesting;
}

PrintTestDataOptions::ObjectDetails Autotest::GetObjectDetails() { return m_objectDetails; }
void Autotest::SetObjectDetails(PrintTestDataOptions::ObjectDetails details)
{
    m_objectDetails = details;
}

CollectorOptions::Validation Autotest::GetCollectorValidation() { return m_collectorValidation; }
void Autotest::SetCollectorValidation(CollectorOptions::Validation validation)
{
    m_collectorValidation = validation;
}

} // namespace Kel
} // namespace Orv
