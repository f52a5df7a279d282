// The XML test-log writer: whatever names and values a print function hands
// it, in whatever order of writers, the log it closes is well-formed XML.
#include <cstdint>
#include <string>
#include <vector>

#include <libxml/parser.h>

#include "basalt/text.h"
#include "fuzz_support.hpp"
#include "kelcore/test_print.hpp"

namespace {

// Splits the input at every zero byte and keeps empty pieces, so n zero bytes give n+1 pieces; for
// example "a\0\0b" gives "a", "", "b", and empty input gives one empty piece.
std::vector<std::string> Pieces(const std::uint8_t *data, std::size_t size) {
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    pieces.push_back(piece);
    return pieces;
}

// True only when libxml2 builds a document from the file; network access is off, and errors and
// warnings are silenced so that refused logs do not flood the output.
bool WellFormed(const std::string &path) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool ok = doc != nullptr;
    xmlFreeDoc(doc);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The path is made once per process, so each run rewrites the same scratch file.
    static const std::string path = fuzz::ScratchPath("log.xml");
    const std::vector<std::string> pieces = Pieces(data, size);
    // The log is opened before any writer runs, and each run starts it afresh at the same path.
    KEL_test_set_output_file(path.c_str(), 2);
    // Each piece: a byte choosing the writer, then the name and value it
    // writes (split at the first '=').
    for (const std::string &piece : pieces) {
        // An empty piece has no selector byte; skipping it also keeps substr(1) from throwing
        // std::out_of_range.
        if (piece.empty())
            continue;
        const std::string rest = piece.substr(1);
        const std::size_t eq = rest.find('=');
        const std::string name = rest.substr(0, eq);
        // With no '=', the name is the whole rest and the value repeats it; "xab=c" gives name
        // "ab" and value "c", while "xab" gives "ab" for both.
        const std::string value = eq == std::string::npos ? rest : rest.substr(eq + 1);
        // The first byte modulo 8 picks one of eight writers; for example 'A' (65) % 8 = 1 selects
        // the custom-data writer.
        switch (static_cast<unsigned char>(piece[0]) % 8) {
        case 0:
            KEL_test_print_param_string(value.c_str(), name.c_str(), KEL_TEST_PRINT_RESULT);
            break;
        case 1:
            KEL_test_print_custom_data(name.c_str(), value.c_str());
            break;
        case 2:
            // Brackets an output parameter inside a method start and end, so nested elements are
            // also exercised.
            KEL_test_print_method_start(name.c_str());
            KEL_test_print_param_string(value.c_str(), name.c_str(), KEL_TEST_PRINT_OUTPUT);
            KEL_test_print_method_end(name.c_str());
            break;
        case 3:
            // The value goes in as the argument to "%s", so any '%' in the input is never read as
            // a format.
            KEL_test_print_xml_comment("%s", value.c_str());
            break;
        case 4:
            KEL_test_print_param_enum(value.c_str(), name.c_str(), KEL_TEST_PRINT_ELEMENT);
            break;
        case 5:
            KEL_test_print_struct_start(name.c_str(), KEL_TEST_PRINT_RESULT);
            // The int written is the value's length, and the value's text serves as the parameter
            // name.
            KEL_test_print_param_int(static_cast<int>(value.size()), value.c_str(),
                                     KEL_TEST_PRINT_ELEMENT);
            KEL_test_print_struct_end(name.c_str(), KEL_TEST_PRINT_RESULT);
            break;
        case 6: {
            // Each piece gets its own text object, which is freed straight after the write.
            TEXT_s *text = TEXT_create_string(value.c_str());
            KEL_test_print_param_text(text, name.c_str(), KEL_TEST_PRINT_ARRAY_ELEMENT);
            TEXT_free(text);
            break;
        }
        default: {
            // A two-element array made of the name and the value.
            const char *values[] = {name.c_str(), value.c_str()};
            KEL_test_print_param_string_array(values, 2, name.c_str(), KEL_TEST_PRINT_RESULT);
            break;
        }
        }
    }
    // Closing comes before the check so that the file is complete when libxml2 reads it.
    KEL_test_close_output_file();
    fuzz::Check(WellFormed(path), "the test log is not well-formed XML");
    return 0;
}
