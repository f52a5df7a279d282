// Doubles replay exactly: as plain arguments, array elements and variants,
// every double is written as a double literal of the journal's language that
// reads back as the same double (the sign of -0.0 included), or as the
// language's constant for an infinity or NaN.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "basalt/testing.h"
#include "kelcore/registry.hpp"
#include "kelcore/marshal.hpp"
#include "kelcore/variant.hpp"
#include "values_fixture.hpp"

namespace values_test {
namespace {

const double kDoubles[] = {
    0.1, 0.5, 0.30000000000000004, 1e-300, 5e-324, -0.0, 0.0, 2.0, -3.0, 1e20,
    1.2345678901234568e17, DBL_MAX, -DBL_MAX, DBL_MIN,
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

const KEL_journal_language_t kLanguages[] = {KEL_LANGUAGE_VB, KEL_LANGUAGE_CPP, KEL_LANGUAGE_JAVA,
                                             KEL_LANGUAGE_CS};

// The constant each language names an infinity or NaN with.
std::string Constant(KEL_journal_language_t language, double x) {
    const bool cpp = language == KEL_LANGUAGE_CPP;
    const bool java = language == KEL_LANGUAGE_JAVA;
    if (std::isnan(x))
        return cpp ? "std::numeric_limits<double>::quiet_NaN()" : "Double.NaN";
    if (x > 0)
        return cpp ? "std::numeric_limits<double>::infinity()"
                   : java ? "Double.POSITIVE_INFINITY" : "Double.PositiveInfinity";
    return cpp ? "-std::numeric_limits<double>::infinity()"
               : java ? "Double.NEGATIVE_INFINITY" : "Double.NegativeInfinity";
}

// Checks that text is a double literal (never an int) for exactly x.
void ExpectSameDouble(KEL_journal_language_t language, const std::string &text, double x) {
    SCOPED_TRACE("language " + std::to_string(language) + ": " + text);
    if (!std::isfinite(x)) {
        EXPECT_EQ(text, Constant(language, x));
        return;
    }
    size_t i = text[0] == '-' ? 1 : 0;
    ASSERT_LT(i, text.size());
    for (size_t k = i; k < text.size(); ++k)
        ASSERT_NE(std::strchr("0123456789.e+-", text[k]), nullptr) << "not a number";
    EXPECT_NE(text.find_first_of(".e"), std::string::npos) << "reads as an int";
    char *end = nullptr;
    const double back = std::strtod(text.c_str(), &end);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(std::memcmp(&back, &x, sizeof x), 0) << "reads back as " << back;
}

class DoubleValues : public JournalValuesTest {
protected:
    void Record(KEL_journal_language_t language) {
        KEL_set_journal_state(Orv::Kel::JournalState());
        KEL_set_journal_language(language);
        KEL_set_file_format(KEL_FILE_FORMAT_ASCII);
        const std::string path = dir_ + "/journal" + KEL_get_journal_extension();
        KEL_set_journal_file(path.c_str());
        KEL_set_journal_state(Orv::Kel::JournalState(true, false, false));
        if (m_class == nullptr)
            m_class = KEL_create_class("Demo.Gauge", "Object");
    }

    // The statement text of one call on gauge1 whose arguments args reports.
    std::string Statement(const std::function<void()> &args) {
        return Captured([&] {
            KEL_start_call(m_class, "Set", nullptr);
            Orv::Kel::Call *call = kel_current_call();
            SM_free(call->subject_expression);
            call->subject_expression = SM_string_copy_persistent("gauge1");
            args();
            KEL_end_of_arguments();
            KEL_end_call(0);
        });
    }

    // The argument text of "Set(...)" (or "set(...)") in a statement.
    static std::string Argument(const std::string &statement) {
        const size_t open = statement.find("et(");
        const size_t close = statement.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            return statement;
        return statement.substr(open + 3, close - open - 3);
    }

    // The value assigned to element 0 of an array.
    static std::string Element(const std::string &statement) {
        const size_t line = statement.find("0] = ") != std::string::npos ? statement.find("0] = ")
                                                                          : statement.find("0) = ");
        if (line == std::string::npos)
            return statement;
        const size_t end = statement.find('\n', line);
        std::string value = statement.substr(line + 5, end - line - 5);
        if (!value.empty() && value.back() == ';')
            value.pop_back();
        return value;
    }

    KEL_type_class_s *m_class = nullptr;
};

TEST_F(DoubleValues, PlainArrayAndVariantDoublesReadBackExactly) {
    for (KEL_journal_language_t language : kLanguages) {
        Record(language);
        for (double x : kDoubles) {
            ExpectSameDouble(language, Argument(Statement([&] { KEL_in_double(&x, "value", KEL_ParameterAttribute(0)); })), x);
            ExpectSameDouble(language,
                             Element(Statement([&] { KEL_in_double_array(1, &x, "values"); })), x);
            KEL_variant_s variant;
            KEL_init_variant(&variant);
            variant.type = KEL_variant_double;
            variant.value.double_value = x;
            ExpectSameDouble(language, Argument(Statement([&] { KEL_in_variant(&variant, "value"); })),
                             x);
        }
    }
}

// Doubles that "%.15g" carries exactly keep that form; only the others get
// more digits.
TEST_F(DoubleValues, ShortFormsStay) {
    Record(KEL_LANGUAGE_CS);
    const struct {
        double value;
        const char *text;
    } cases[] = {{0.1, "0.1"}, {2.0, "2.0"}, {1e20, "1e+20"}, {-0.0, "-0.0"}, {1e-300, "1e-300"},
                 {0.30000000000000004, "0.30000000000000004"},
                 {1.2345678901234568e17, "1.2345678901234568e+17"},
                 {DBL_MAX, "1.7976931348623157e+308"}};
    for (const auto &c : cases)
        EXPECT_EQ(Argument(Statement([&] { KEL_in_double(&c.value, "value", KEL_ParameterAttribute(0)); })), c.text);
}

// An int variant stays an int.
TEST_F(DoubleValues, IntVariantStaysAnInt) {
    Record(KEL_LANGUAGE_VB);
    KEL_variant_s variant;
    KEL_init_variant(&variant);
    variant.type = KEL_variant_int;
    variant.value.int_value = 2;
    EXPECT_EQ(Argument(Statement([&] { KEL_in_variant(&variant, "value"); })), "2");
}

} // namespace
} // namespace values_test
