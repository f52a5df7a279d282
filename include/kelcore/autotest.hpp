/* Process-wide autotest settings: whether autotest is on, the validation
 * mode, the options that steer the generated print functions, the language
 * kept for the host, and the names of the new and master XML test logs. The
 * validation mode and the language are also kept in the current user's
 * registry, so that a later process started for autotest finds them again. */
#ifndef KELCORE_AUTOTEST_HPP
#define KELCORE_AUTOTEST_HPP

#include "kelcore/export.h"

namespace Orv {
namespace Kel {

namespace AutotestMode {
/* Which journaled objects are printed into the test log, and when. */
enum Level : int {
    NoPrinting = 0,         // the test log is closed at journal close, nothing printed
    PrintAtClose = 1,       // every journaled object is printed at journal close
    PrintAfterEachCall = 2, // and the objects modified by a call at its end
};
} // namespace AutotestMode

namespace PrintTestDataOptions {
/* Consulted only while the custom option override is set. */
enum PrintLevel : int {
    CustomPartOnly = 0, // only the class's custom print function runs
    StandardPart = 1,   // the generated standard part is printed too
};
/* Where the recorded sub-objects of a printed object go. */
enum SubobjectNesting : int {
    AfterObject = 0,  // after the object's element (print version 2 only)
    InsideObject = 1, // inside the object's element
    NotPrinted = 2,
};
/* How an object returned by a printed property is shown. */
enum ObjectDetails : int {
    ReferenceOnly = 0,
    InFull = 1,
};
} // namespace PrintTestDataOptions

namespace CollectorOptions {
/* Kept for the host; the library only stores it. */
enum Validation : int {
    NoCollectorValidation = 0,
    CollectorValidation = 1,
};
} // namespace CollectorOptions

class KEL_API Autotest {
public:
    Autotest() = delete;

    static bool IsEnabled();
    /* Logs the new state; switching off forgets both log names. */
    static void Enable(bool on);
    static bool IsMonitoringUpdate();

    static AutotestMode::Level GetValidationMode();
    /* Also stores the mode in the registry. Mode 2 turns on the monitoring
     * of the objects modified during each call. */
    static void SetValidationMode(AutotestMode::Level mode);

    /* Reads the language and the validation mode from the registry (0 when
     * absent or unreadable). The monitoring flag is left as it is. */
    static void LoadRegistryData();

    static int GetLanguage();
    /* Also stores the language in the registry. */
    static void SetLanguage(int language);

    /* New persistent storage-manager copies that the caller frees; null
     * when no name is set. */
    static char *GetNewXMLFilename();
    static char *GetMasterXMLFilename();

    /* Derive a log name from a file path: keep only its file part
     * when file_part_only is set, drop the extension (a '.' after the last
     * '/' or '\\'), append the suffix. A null path clears the name. */
    static void SetNewXMLFilename(const char *spec, bool file_part_only, const char *suffix);
    static void SetMasterXMLFilename(const char *spec, bool file_part_only, const char *suffix);

    static bool GetCustomOptionOverride();
    static void SetCustomOptionOverride(bool on);
    static PrintTestDataOptions::PrintLevel GetPrintLevel();
    static void SetPrintLevel(PrintTestDataOptions::PrintLevel level);
    static PrintTestDataOptions::SubobjectNesting GetSubobjectNesting();
    static void SetSubobjectNesting(PrintTestDataOptions::SubobjectNesting nesting);
    static PrintTestDataOptions::ObjectDetails GetObjectDetails();
    static void SetObjectDetails(PrintTestDataOptions::ObjectDetails details);
    static CollectorOptions::Validation GetCollectorValidation();
    static void SetCollectorValidation(CollectorOptions::Validation validation);

    /* Read directly by the generated print functions. */
    static bool m_customOptionOverride;
    static PrintTestDataOptions::PrintLevel m_printLevel;
    static PrintTestDataOptions::SubobjectNesting m_subobjectNesting;
    static PrintTestDataOptions::ObjectDetails m_objectDetails;

    static bool m_enabled;
    static bool m_monitor_update;
    static AutotestMode::Level m_autotest_mode;
    static int m_language;
    static char *new_xml_filename;    // persistent storage-manager string or null
    static char *master_xml_filename; // persistent storage-manager string or null
    static CollectorOptions::Validation m_collectorValidation;

private:
    /* Frees both log names. */
    static void Disable();
};

} // namespace Kel
} // namespace Orv

#endif
