/*
 * Runs gui::field_integer over two tables, one of texts it accepts and one of texts it refuses.
 * Accepted rows pair a text with its int; refused rows hold the text alone, because the expected
 * message is built from it.
 */
#include "numberfield.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

namespace {

struct NumberCase {
    std::string text;
    int value;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FieldInteger : public testing::TestWithParam<NumberCase> {};

TEST_P(FieldInteger, ReadsValue) { EXPECT_EQ(gui::field_integer(GetParam().text), GetParam().value); }

// Values outside int clamp to the nearer limit: 2147483648 gives INT_MAX. Length alone must not
// count as overflow, since the long run of zeros ending in 42 gives 42.
INSTANTIATE_TEST_SUITE_P(
    Accepted, FieldInteger,
    testing::Values(NumberCase{"12", 12}, NumberCase{" 12 ", 12}, NumberCase{"\t\n\v\f\r12\r\n", 12},
                    NumberCase{"+12", 12}, NumberCase{"1_2", 12}, NumberCase{"1_2_3", 123},
                    NumberCase{"-4", -4}, NumberCase{" -4 ", -4}, NumberCase{"007", 7},
                    NumberCase{"-0", 0}, NumberCase{"2147483647", INT_MAX},
                    NumberCase{"-2147483648", INT_MIN}, NumberCase{"2147483648", INT_MAX},
                    NumberCase{"-2147483649", INT_MIN}, NumberCase{"99999999999999999999", INT_MAX},
                    NumberCase{"-99999999999999999999", INT_MIN},
                    NumberCase{"000000000000000000000000000042", 42}));

class FieldIntegerRefused : public testing::TestWithParam<std::string> {};

TEST_P(FieldIntegerRefused, ThrowsNamingTheText) {
    const std::string& text = GetParam();
    try {
        gui::field_integer(text);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(e.what(), "'" + text + "' is not a whole number");
    }
}

// An underscore needs a digit on both sides, and a sign must touch the first digit. The literal
// "\xc2\xa0" "12" is split so that the hex escape does not swallow the digits.
INSTANTIATE_TEST_SUITE_P(Refused, FieldIntegerRefused,
                         testing::Values("12.5", "abc", "12abc", " ", "", "\t\n", "1__2", "_12",
                                         "12_", "1_ 2", "+_1", "+-1", "--1", "+", "-", " + 1",
                                         "1 2", "0x10", "1e3", "\xc2\xa0" "12", "12\x1c"));

}  // namespace
