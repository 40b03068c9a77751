/*
 * Checks the number and date text helpers against the Turkish regional settings, where a comma
 * separates decimals and a dot groups thousands, comparing each result with a fixed expected
 * string.
 */
#include "platform/os/numformat.h"

#include <gtest/gtest.h>

namespace {

const os::RegionalSettings tr = os::turkishRegionalSettings();

struct FormatCase {
    double value;
    const char* f0; // "0,.#0"
    const char* f1; // "0,.##"
    const char* f2; // "0,.##0"
};

// In each pattern ',' asks for grouping, '0' for a digit always shown and '#' for one dropped when
// zero: 1234.5 gives 1.234,50 with '#0' but 1.234,5 with '##'. The double nearest 2.675 lies just
// below it, so it rounds to 2,67.
const FormatCase kFormatCases[] = {
    {1234.5, "1.234,50", "1.234,5", "1.234,500"},
    {0, "0,00", "0", "0,000"},
    {12, "12,00", "12", "12,000"},
    {0.125, "0,13", "0,13", "0,125"},
    {2.675, "2,67", "2,67", "2,675"},
    {999.9999, "1.000,00", "1.000", "1.000,000"},
    {-1234.567, "-1.234,57", "-1.234,57", "-1.234,567"},
    {1e17, "1E17", "1E17", "1E17"},
    {1234567.891, "1.234.567,89", "1.234.567,89", "1.234.567,891"},
};

TEST(FormatFloat, PatternTable) {
    for (const auto& c : kFormatCases) {
        EXPECT_EQ(os::formatFloat(c.value, u"0,.#0", tr), QString::fromUtf8(c.f0)) << c.value;
        EXPECT_EQ(os::formatFloat(c.value, u"0,.##", tr), QString::fromUtf8(c.f1)) << c.value;
        EXPECT_EQ(os::formatFloat(c.value, u"0,.##0", tr), QString::fromUtf8(c.f2)) << c.value;
    }
}

// At most 15 significant digits are kept: 1e15 needs sixteen and turns into 1E15, and 1e-5 goes to
// exponent form while 1e-4 does not.
TEST(FloatToStr, GeneralFormatTable) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1, "1"},
        {2.5, "2,5"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1234567890.123456789, "1234567890,12346"},
        {1234567890123456.123, "1,23456789012346E15"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {-7.25, "-7,25"},
        {0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::floatToStr(c.value, tr), QString::fromUtf8(c.text)) << c.value;
}

TEST(DateTimeToStr, MidnightLeavesOutTheTime) {
    EXPECT_EQ(os::dateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), tr),
              QStringLiteral("05.03.2024 14:07:09"));
    EXPECT_EQ(os::dateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0)), tr),
              QStringLiteral("05.03.2024"));
}

} // namespace
