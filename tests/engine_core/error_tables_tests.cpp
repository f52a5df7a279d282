// The library's message tables as the error module decodes them, at every
// boundary of the two ranges and for the texts whose spelling is data.
#include <gtest/gtest.h>

#include <string>

#include "basalt/error.h"
#include "engine/registry/error_tables.hpp"

namespace {

class ErrorTables : public ::testing::Test {
protected:
    // Registers the library's tables before every test, so that ERROR_decode can find their rows.
    void SetUp() override { kel_register_error_tables(); }
};

std::string Decode(int code) {
    const char *text = ERROR_decode(code);
    return text != nullptr ? text : "<none>";
}

TEST_F(ErrorTables, RangeBoundaries) {
    struct Case {
        int code;
        const char *text;
    };
    const Case cases[] = {
        {3519999, "<none>"},
        {3520000, "This operation can only be done on the work part"},
        {3520062, "Custom Popup Menu invoke callback is not registered. "},
        {3520063, "<none>"},
        {3524999, "<none>"},
        {3525000, "<none>"},
        {3614999, "<none>"},
        {3615000, "<none>"},
        {3615001, "Can not write journal file in ASCII format because the text contains "
                  "non-ASCII characters."},
        {3615008, "Internal redo failure.Operation cannot be redone."},
        {3615009, "<none>"},
        {3615010, "Internal redo failure.Operation cannot be redone."},
        {3615012, "<none>"},
        {3615019, "There are no operations available to be redone."},
        {3615031, "<none>"},
        {3615035, "The file is not encoded in valid UTF-8 and contains some characters that "
                  "are not in the locale character set"},
        {3615036, "<none>"},
        {3619999, "<none>"},
        {3620000, "<none>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Decode(c.code), c.text) << c.code;
}

TEST_F(ErrorTables, TextsKeepTheirSpelling) {
    EXPECT_EQ(Decode(3520008), "Eigth parameter is invalid");
    EXPECT_EQ(Decode(3520009), "Nineth parameter is invalid");
    // The comparisons are exact, so the trailing space in the 3520062 text and its absence here
    // both count, as does the embedded newline in 3615034.
    EXPECT_EQ(Decode(3520058), "Custom Popup Menu invoke callback is not registered.");
    EXPECT_EQ(Decode(3615034),
              "The file contains a character sequence that is not legal UTF-8.\n.NET source "
              "files that begin with the UTF-8 signature must contain valid UTF-8.  Java source "
              "files must be encoded in valid UTF-8 or Unicode.");
}

TEST_F(ErrorTables, EveryListedCodeHasARowAndNoOtherDoes) {
    // Every code in the first range must have a row.
    for (int code = 3520000; code <= 3520062; ++code)
        EXPECT_NE(ERROR_decode(code), nullptr) << code;
    const int journal_codes[] = {3615001, 3615002, 3615003, 3615004, 3615005, 3615006,
                                 3615007, 3615008, 3615010, 3615013, 3615014, 3615015,
                                 3615018, 3615019, 3615032, 3615033, 3615034, 3615035};
    int rows = 0;
    for (int code = 3615000; code < 3620000; ++code) {
        if (ERROR_decode(code) != nullptr)
            ++rows;
    }
    // Counting every code in the second range and requiring 18, the length of journal_codes, shows
    // that no code outside that list has a row.
    EXPECT_EQ(rows, 18);
    for (int code : journal_codes)
        EXPECT_NE(ERROR_decode(code), nullptr) << code;
}

} // namespace
