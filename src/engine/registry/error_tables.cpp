// The library's two error-message tables and their registration with the
// error module's decoders. The texts are data: their spelling and spacing are
// what callers have always seen and compare against.
#include "engine/registry/error_tables.hpp"

#include "basalt/error.h"

namespace {

// Codes 3520000 to 3520062 in order, all inside the automation range of 5000 codes starting at
// 3520000. The {0, nullptr} row marks the end. The entries for 3520058 and 3520062 differ only by
// a trailing space, which is kept as it is.
const ERROR_message_t kAutomationMessages[] = {
    {3520000, "This operation can only be done on the work part"},
    {3520001, "First parameter is invalid"},
    {3520002, "Second parameter is invalid"},
    {3520003, "Third parameter is invalid"},
    {3520004, "Fourth parameter is invalid"},
    {3520005, "Fifth parameter is invalid"},
    {3520006, "Sixth parameter is invalid"},
    {3520007, "Seventh parameter is invalid"},
    {3520008, "Eigth parameter is invalid"},
    {3520009, "Nineth parameter is invalid"},
    {3520010, "This operation can only be done on the display part"},
    {3520011, "Null object not allowed"},
    {3520012, "Object no longer exists"},
    {3520013, "Coincident points"},
    {3520014, "Cannot convert string to locale"},
    {3520015, "Not in task environment"},
    {3520016, "No object found with this name"},
    {3520017, "This platform does not currently support running scripts"},
    {3520018, "This operation is not supported when QX is connected to Orlavault"},
    {3520019, "Collection does not support modification while iteration in progress"},
    {3520020, "Required library not found"},
    {3520021, "This operation cannot be performed on a smart object"},
    {3520022, "Invalid pointer in internal object"},
    {3520023, "Invalid color value specified"},
    {3520024, "Operation cannot be performed while in a task environment"},
    {3520025, "Operation cannot be performed on an occurrence"},
    {3520026, "An internal programming error has been made with respect to the use of Java JNI"},
    {3520027, "Invalid object type for this operation"},
    {3520028, "The part file is not a .prt part"},
    {3520029, "Incorrect feature type specified"},
    {3520030, "This operation is not supported in native mode"},
    {3520031, "Operation cannot be performed while a sketch is active"},
    {3520032, "Invalid Array length"},
    {3520033, "Automated test failure. See syslog for details."},
    {3520034, "A property with the given name could not be found"},
    {3520035, "Not yet implemented"},
    {3520036, "Specified Dlx file not found"},
    {3520037, "Invalid boolean feature."},
    {3520038, "Invalid target feature."},
    {3520039, "Invalid feature."},
    {3520040, "Invalid datum CSYS feature."},
    {3520041, "Invalid property name for the block. See syslog for details"},
    {3520042, "The Apply or Initialize callback is not registered in automation code"},
    {3520043, "Incorrect property used for the property name. See syslog for details"},
    {3520044, "Incorrect property is used for the Indexed property list. See syslog for details"},
    {3520045, "The mode of the property list does not match the mode required for this method"},
    {3520046, "Could not retrieve the value from the list"},
    {3520047, "Cannot set the value for the property"},
    {3520048, "Cannot launch dialog"},
    {3520049, "Cannot set this property after dialog initialization or if the block is a member of a SetList"},
    {3520050, "Error parsing xml"},
    {3520051, "Cannot perform apply when dialog is not being shown"},
    {3520052, "The Expression being set is of incorrect type"},
    {3520053, "Cannot set the seed of a SetList after it has already been set"},
    {3520054, "Method cannot be invoked prior to or during dialog initialization"},
    {3520055, "HasUnitMenu cannot be used when there is an ExpressionObject"},
    {3520056, "Cannot change Dimensionality when there is an ExpressionObject"},
    {3520057, "When recorded this operation failed but this replay worked unexpectedly"},
    {3520058, "Custom Popup Menu invoke callback is not registered."},
    {3520059, "This method can be invoked only within context of custom popup menu callbacks."},
    {3520060, "Error in getting the Orlavault UID for selected object."},
    {3520061, "Error in getting the Orlavault object type for selected node."},
    {3520062, "Custom Popup Menu invoke callback is not registered. "},
    {0, nullptr},
};

// Journal codes are not consecutive, so a code without a row has no text here. 3615008 and 3615010
// share one text but stay separate codes. 3615013 is raised for a null tag, and 3615015 is
// reported by kel_report_type_check_failure. The table ends with the {0, nullptr} row.
const ERROR_message_t kJournalMessages[] = {
    {3615001, "Can not write journal file in ASCII format because the text contains non-ASCII characters."},
    {3615002, "Journal I/O error"},
    {3615003, "Can not open journal file for writing."},
    {3615004, "Journal language cannot be changed while recording"},
    {3615005, "Unsupported language for journals"},
    {3615006, "Property not found"},
    {3615007, "Redo failed"},
    {3615008, "Internal redo failure.Operation cannot be redone."},
    {3615010, "Internal redo failure.Operation cannot be redone."},
    {3615013, "Attempt to use an object that is not alive"},
    {3615014, "Error recording a journal"},
    {3615015, "Input argument type mismatch"},
    {3615018, "The file format is invalid for the journal language"},
    {3615019, "There are no operations available to be redone."},
    {3615032, "File open failed"},
    {3615033, "Cannot determine whether the file format is ASCII, UTF-8, or Unicode"},
    {3615034, "The file contains a character sequence that is not legal UTF-8.\n.NET source files that begin with the UTF-8 signature must contain valid UTF-8.  Java source files must be encoded in valid UTF-8 or Unicode."},
    {3615035, "The file is not encoded in valid UTF-8 and contains some characters that are not in the locale character set"},
    {0, nullptr},
};

} // namespace

// Each call hands the error module a base code, a range size and a decoder together with the table
// it searches. The journal range covers 3615000 to 3619999.
void kel_register_error_tables() {
    ERROR_register_decoder_fn(KEL_AUTOMATION_ERROR_BASE, KEL_ERROR_RANGE_SIZE, ERROR_decode_in_table,
                              kAutomationMessages);
    ERROR_register_decoder_fn(KEL_JOURNAL_ERROR_BASE, KEL_ERROR_RANGE_SIZE, ERROR_decode_in_table,
                              kJournalMessages);
}
