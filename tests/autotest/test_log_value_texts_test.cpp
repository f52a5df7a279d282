// Values of the test logs as text: the string rule, the classes of texts
// whose exact values may change, the tolerance floor, number matching, and
// the line numbers the comparison's copies add to element start tags.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "autotest/test_log_compare.hpp"

namespace {

using namespace Orv::Kel::internal;

TEST(StringRule, NumbersInsideTextsMatchWithinTheirTolerance) {
    const struct {
        const char *master;
        const char *fresh;
        bool match;
    } cases[] = {
        {"Length 10.0000001 mm", "Length 10 mm", true},
        {"Length 10.00001 mm", "Length 10 mm", false},
        {"Length 10 mm", "Width 10 mm", false},
        {"Length 10 mm", "Length 10 cm", false},
        {"it's", "its", true},
        {"'", "", true}, // both empty once the apostrophes are gone
        {"", "", true},
        {"", "x", false},
        {"x", "", false},
        {"GUID-1234", "GUID-9876", true},
        {"GUID-1234", "guid-1234", false},
        {"p12=3.5", "p13=7", true},       // both parameter texts
        {"radius2=5", "radius7=9", true}, // both measurement texts
        {"p12", "radius2", false},
        {"a 5 b 6", "a5 b 6.0000001", true}, // blanks before a number are read with it
        {"5", "x", false},
        {"x", "5", false},
        {"a5", "b5", false},
        {"1 2", "1 2 3", false},
        {"1 2 3", "1 2", false},
        {"-0.0000001", "0.0000001", true},
        {"1e3 N", "1000 N", true},
        {"0x10", "0x10", true},     // read as 0, then text
        {"0x10", "0x11", false},    // no hexadecimal numbers
        {"inf", "infinity", false}, // no infinities
        {"nan", "nan", true},
        {"1e999", "1e999", true}, // too large to be a number: compared as text
        {"1e999", "2e999", false},
        {"5.", "5", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kel_string_values_match(c.master, c.fresh), c.match)
            << "\"" << c.master << "\" and \"" << c.fresh << "\"";
}

TEST(StringRule, LongRunsOfBlanksAreReadOnce) {
    // Quadratic reading would take minutes here.
    const std::string blanks(1000000, ' ');
    EXPECT_TRUE(kel_string_values_match((blanks + "x").c_str(), (blanks + "x").c_str()));
    EXPECT_FALSE(kel_string_values_match((blanks + "x").c_str(), (blanks + "y").c_str()));
    EXPECT_TRUE(kel_string_values_match((blanks + "1").c_str(), (blanks + "1.0000001").c_str()));
}

TEST(TextClasses, ParameterSysFieldAndMeasurementTexts) {
    const struct {
        const char *text;
        bool parameter;
        bool sys_field;
        bool measurement;
    } cases[] = {
        {"p12", true, false, false},
        {"p12=3.5", true, false, false},
        {"p=3", false, false, false},
        {"p", false, false, false},
        {"px", false, false, false},
        {"q12", false, false, false},
        {"sys_field7", false, true, false},
        {"sys_field(12)", false, true, false},
        {"sys_field7=", false, true, false},
        {"sys_field(12)=", false, false, false},
        {"sys_field()", false, false, false},
        {"sys_field", false, false, false},
        {"sys_field7=1", false, false, false},
        {"sys_fieldx", false, false, false},
        {"length3", false, false, true},
        {"radius12=4.0", false, false, true},
        {".area", false, false, true},
        {"radius=4", false, false, false},
        {"radius", false, false, true},
        {"angle7", false, false, true},
        // "angle" comes first in the list and decides.
        {"angle_3_points", false, false, false},
        {".centroidx2", false, false, true},
        {".centroidX2", false, false, false},
        {".centroidY2", false, false, true},
        {"distance4=", false, false, true},
        {"lengthy", false, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(kel_is_parameter_text(c.text), c.parameter) << c.text;
        EXPECT_EQ(kel_is_sys_field_text(c.text), c.sys_field) << c.text;
        EXPECT_EQ(kel_is_measurement_text(c.text), c.measurement) << c.text;
    }
}

TEST(Tolerances, FloorFollowsTheValueMagnitude) {
    EXPECT_DOUBLE_EQ(kel_tolerance_floor(123.4, 1e-12), 1e-7);
    EXPECT_DOUBLE_EQ(kel_tolerance_floor(0.05, 1e-12), 1e-10);
    EXPECT_DOUBLE_EQ(kel_tolerance_floor(0, 1e-12), 1e-10);
    EXPECT_DOUBLE_EQ(kel_tolerance_floor(1e12, 1e-6), 1000);
    EXPECT_DOUBLE_EQ(kel_tolerance_floor(1e12, 5000), 5000);
    EXPECT_DOUBLE_EQ(kel_tolerance_floor(-0.001, 1e-6), 1e-6);
    EXPECT_DOUBLE_EQ(kel_tolerance_floor(1, -3), 1e-9);
    EXPECT_DOUBLE_EQ(kel_tolerance_floor(0.05, -3), 1e-10);
}

TEST(Tolerances, NumbersMatchAbsoluteOrRelative) {
    EXPECT_TRUE(kel_numbers_match(1, 1.0000005, 1e-6, true));
    EXPECT_FALSE(kel_numbers_match(1, 1.000002, 1e-6, true));
    EXPECT_TRUE(kel_numbers_match(1e-7, -5e-7, 1e-6, true)); // both near zero
    EXPECT_TRUE(kel_numbers_match(100, 100.5, 0.01, false));
    EXPECT_FALSE(kel_numbers_match(100, 101.5, 0.01, false));
    EXPECT_TRUE(kel_numbers_match(3e-11, -3e-11, 0, true)); // tolerance floored at 1e-10
    EXPECT_FALSE(kel_numbers_match(1, DBL_MAX, 1e-6, true));
}

} // namespace
