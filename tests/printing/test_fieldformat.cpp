/*
 * Checks, by tables of inputs and expected results, how a brace spec in a label line is parsed
 * into a pad kind, a start and a width, and how ApplyFieldFormat uses such a spec to cut and then
 * fill a field value. It also checks the pad helpers and the folding of Turkish letters to ASCII.
 * ParseFieldFormat edits the line it is given and returns the spec, which ApplyFieldFormat takes
 * back.
 */
#include "printing/untFieldFormat.h"

#include <gtest/gtest.h>

namespace {

// When a row has no usable spec, the line keeps its text and the result is kind 0, start 1 and a
// width equal to the line's length. A number that does not parse takes its default: in
// "{SR,1,abc}[X]" the spec is still removed, so the width is 3, the length of "[X]". Hex "0x10"
// and "$A" give 16 and 10. 2147483648 overflows, so it falls back to 5, the length of "ab[X]".
// Quotes keep "1,2" as one piece, which is not a number, so start is 1.
TEST(ParseFieldFormat, SpecTable) {
    const struct {
        const char16_t* line;
        const char16_t* after; // the line after parsing
        int kind, start, width;
    } cases[] = {
        // no spec: line unchanged, width the line's length
        {u"ABC", u"ABC", 0, 1, 3},
        {u"x{}y", u"x{}y", 0, 1, 4},
        {u"a}b{SR,1,5}", u"a}b{SR,1,5}", 0, 1, 11},
        {u"{SR,1,5", u"{SR,1,5", 0, 1, 7},
        {u"{SR,,5}[X]", u"{SR,,5}[X]", 0, 1, 10},
        {u"{SR,1,5,6}[X]", u"{SR,1,5,6}[X]", 0, 1, 13},
        {u"{SR,'1,5}[X]", u"{SR,'1,5}[X]", 0, 1, 12}, // open quote runs to the end
        // the four kinds
        {u"[X]{SR,1,5}", u"[X]", 1, 1, 5},
        {u"{SL,2,7}[X]", u"[X]", 2, 2, 7},
        {u"{ZL,1,5}[X]", u"[X]", 3, 1, 5},
        {u"{ZR,1,5}[X]", u"[X]", 4, 1, 5},
        // empty pieces at the ends are dropped
        {u"{,SR,1,5}[X]", u"[X]", 1, 1, 5},
        {u"{SR,1,5,}[X]", u"[X]", 1, 1, 5},
        // kind compared exactly: valid spec without fill
        {u"{ SR,1,5}[X]", u"[X]", 0, 1, 5},
        {u"{SR ,1,5}[X]", u"[X]", 0, 1, 5},
        {u"{sr,1,5}[X]", u"[X]", 0, 1, 5},
        {u"{AB,1,5}[X]", u"[X]", 0, 1, 5},
        // numbers: leading blanks and hex allowed; anything else takes the default
        {u"{SR, 2, 6}[X]", u"[X]", 1, 2, 6},
        {u"{SR,0x10,$A}[X]", u"[X]", 1, 16, 10},
        {u"{SR,-3,-2}[X]", u"[X]", 1, -3, -2},
        {u"{SR,1,abc}[X]", u"[X]", 1, 1, 3},
        {u"{SR,1,5 }[X]", u"[X]", 1, 1, 3},
        {u"{SR,x,2147483648}ab[X]", u"ab[X]", 1, 1, 5},
        {u"{SR,'1,2',5}[X]", u"[X]", 1, 1, 5},
        {u"{SR,\"1,2\",5}[X]", u"[X]", 1, 1, 5},
        // the same spec twice: both removed; a second, different spec stays
        {u"{SR,1,5}[X]{SR,1,5}", u"[X]", 1, 1, 5},
        {u"{SR,1,5}[X]{ZL,1,3}", u"[X]{ZL,1,3}", 1, 1, 5},
        {u"{SR,1,5}}", u"}", 1, 1, 5},
    };
    // ParseFieldFormat takes the line by reference, so the line is compared after the call to see
    // what was removed; row keeps the original for the failure message.
    for (const auto& c : cases) {
        QString line = QString::fromUtf16(c.line);
        const TFieldFormat f = ParseFieldFormat(line);
        const std::string row = QString::fromUtf16(c.line).toStdString();
        EXPECT_EQ(line, QString::fromUtf16(c.after)) << row;
        EXPECT_EQ(f.PadKind, c.kind) << row;
        EXPECT_EQ(f.StartPos, c.start) << row;
        EXPECT_EQ(f.Width, c.width) << row;
    }
}

// The value is cut first, from a 1-based start for width characters, and then filled to that
// width. Kind 1 adds spaces on the right, 2 spaces on the left, 3 zeros on the left and 4 zeros on
// the right. A start of zero or less counts as 1, so "ABC" with start 0 and width 2 gives "AB". A
// start past the end gives an empty cut, so "AB" with start 3 and width 4 under kind 3 becomes
// "0000". Huge starts and widths do not overflow.
TEST(ApplyFieldFormat, CutThenFillTable) {
    const struct {
        const char* value;
        int kind, start, width;
        const char* result;
    } cases[] = {
        {"12", 3, 1, 5, "00012"},
        {"12", 4, 1, 5, "12000"},
        {"12", 2, 1, 5, "   12"},
        {"12", 1, 1, 5, "12   "},
        {"12", 0, 1, 5, "12"},
        {" 12 ", 1, 1, 6, "12    "}, // blanks trimmed before the fill
        {" 12 ", 0, 1, 6, " 12 "},   // kept without fill
        {"ABCDEFG", 0, 3, 4, "CDEF"},
        {"AB", 3, 3, 4, "0000"}, // start beyond the value
        {"ABC", 0, 0, 2, "AB"},
        {"ABC", 0, -5, 2, "AB"},
        {"ABC", 3, 1, -1, ""}, // negative width: empty, no fill
        {"ABC", 3, 1, 0, ""},
        {"ABCDEFGHIJ", 2, 1, 4, "ABCD"},
        {"ABC", 0, 2147483647, 5, ""},
        {"ABC", 0, 2, 2147483647, "BC"},
        {"", 3, 1, 6, "000000"},
    };
    for (const auto& c : cases) {
        // The struct keeps the kind as quint8, so the int column of the table is narrowed here.
        const TFieldFormat f{static_cast<quint8>(c.kind), c.start, c.width};
        EXPECT_EQ(ApplyFieldFormat(QString::fromUtf8(c.value), f), QString::fromUtf8(c.result))
            << c.value << " kind " << c.kind << " start " << c.start << " width " << c.width;
    }
}

// The pad text is repeated whole, so "ab" before "7" for a width of 3 gives "abab7", longer than
// 3. A value longer than the width is kept whole. Blanks and control characters are trimmed at
// both ends, but a leading no-break space survives.
TEST(Pad, TrimsControlCharactersAndNeverCuts) {
    EXPECT_EQ(PadLeft(QStringLiteral("7"), QStringLiteral("ab"), 3), QStringLiteral("abab7"));
    EXPECT_EQ(PadRight(QStringLiteral("\x01 x\t\x1f"), QStringLiteral("-"), 3),
              QStringLiteral("x--"));
    EXPECT_EQ(PadLeft(QStringLiteral(" ABCDEF "), QStringLiteral("0"), 3),
              QStringLiteral("ABCDEF"));
    EXPECT_EQ(ZeroPadRight(QStringLiteral("\u00A012"), 4), QStringLiteral("\u00A0120"));
    EXPECT_EQ(SpacePadLeft(QString(), 2), QStringLiteral("  "));
}

// The second twelve code points fold to the same letters as the first twelve, so the expected
// result is the twelve ASCII letters written twice.
TEST(ReplaceTurkishChars, FoldsTheTwentyFourCodePoints) {
    const QString from = QString::fromUtf16(u"ÇÖÜçöüĞğİıŞş"
                                            u"\u20AC\u2122\u0161\u2021\u201D\u0081"
                                            u"\u00A6\u00A7\u02DC\u008D\u009E\u0178");
    EXPECT_EQ(ReplaceTurkishChars(from), QStringLiteral("COUcouGgIiSsCOUcouGgIiSs"));
}

// Code points outside the folded set pass through unchanged; in mixed text only the Turkish letter
// changes.
TEST(ReplaceTurkishChars, LeavesOtherCodeUnits) {
    const QString other = QString::fromUtf16(u"\u017E\u00E2\u00E9\u0160\u009D\u00FD[AZ]~");
    EXPECT_EQ(ReplaceTurkishChars(other), other);
    const QString mixed = QString::fromUtf16(u"Şeker \u017E 1,5 kg");
    EXPECT_EQ(ReplaceTurkishChars(mixed), QString::fromUtf16(u"Seker \u017E 1,5 kg"));
}

} // namespace
