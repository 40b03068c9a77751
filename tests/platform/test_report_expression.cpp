/*
 * Checks how bracketed expressions in memo text are expanded, and how values are formatted for
 * display. An Evaluator asks a NameSource for dataset fields, system variables, the get-value
 * handler and template variables, then applies builtins and inline formats. FakeNames is a fixed
 * NameSource that records what the handler is asked. expand builds a fresh Evaluator for each
 * call, using Turkish format settings. Further tests cover builtin arity, the display-format
 * table, zero hiding, and one whole Report prepared from a record source with a handler and a
 * fixed clock.
 */
#include "platform/os/clock.h"
#include "platform/report/expression.h"
#include "platform/report/expression_builtins.h"
#include "platform/report/report.h"
#include "report_test_support.h"

#include <gtest/gtest.h>

using namespace report;
using testsupport::labelTemplate;
using testsupport::MemoryRecordSource;
using testsupport::pageTexts;
using testsupport::turkishFormat;

namespace {

// Dataset "ds" with fields A = 10, B = 2.5, S = 'x', T = 12:00, and a recording handler.
class FakeNames : public NameSource {
  public:
    // Only alias "ds" is a dataset here, matched in any letter case; other aliases give nullopt.
    // An unknown field of ds gives an empty Resolved rather than nullopt. Each Resolved pairs a
    // value with its display text, so [ds."B"] prints "2,5" while arithmetic uses 2.5.
    std::optional<Resolved> field(const QString& alias, const QString& name) override {
        if (alias.compare(QLatin1String("ds"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        if (name == "A")
            return Resolved{10, "10"};
        if (name == "B")
            return Resolved{2.5, "2,5"};
        if (name == "S")
            return Resolved{QStringLiteral("x"), "x"};
        if (name == "Empty")
            return Resolved{QString(), ""};
        if (name == "T")
            return Resolved{QTime(12, 0), "12:00"};
        return Resolved{};
    }
    // Page# in any letter case is 3, so "[<Page#> + 1]" gives 4.
    std::optional<QVariant> systemVariable(const QString& name) override {
        if (name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
            return 3;
        return std::nullopt;
    }
    // Records every name exactly as written. Only an exact "PRICE" gets a value; any other name
    // leaves value untouched.
    void askHandler(const QString& name, QVariant& value) override {
        asked << name;
        if (name == "PRICE")
            value = QStringLiteral("9,99");
    }
    // Lookup ignores letter case. The pointer refers into variables and is valid until that vector
    // changes.
    const Variable* variable(const QString& name) override {
        for (const auto& v : variables)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }

    QStringList asked;
    // Title is an expression to evaluate, PRICE is a literal the handler should override, and
    // Lines holds a line break.
    std::vector<Variable> variables = {
        {"Title", "'Mr ' + 'X'", true}, {"PRICE", "'template'", true}, {"Lines", "a\nb", true}};
};

QString expand(const QString& text, FakeNames& names, const FormatSettings& s = turkishFormat()) {
    Evaluator ev(names, s);
    return expandText(text, ExpandOptions{}, ev);
}

} // namespace

TEST(Expressions, TextWithExpressions) {
    // Worked rows: 10 div 3 = 3 and 10 mod 3 = 1. Division prints "2,5" with the Turkish decimal
    // comma. Round takes halves to even (2.5 → 2, 3.5 → 4). The time 12:00 is half a day, so times
    // 2 gives 1. A failing call, such as an invalid date, an unknown function or division by zero,
    // prints empty.
    const struct {
        const char* text;
        const char* expected;
    } rows[] = {
        {"[ds.\"A\"] adet", "10 adet"},
        {"[ds.\"B\"]", "2,5"}, // the dataset's display text
        {"[<ds.\"A\"> * <ds.\"B\">]", "25"},
        {"[<ds.\"A\"> - 1]", "9"},
        {"[<ds.\"A\"> / 4]", "2,5"},
        {"[<ds.\"A\"> div 3] [<ds.\"A\"> mod 3]", "3 1"},
        {"['a' + <ds.\"S\"> + 'b']", "axb"},
        {"['it''s']", "it's"},
        {"[IIF(<ds.\"A\"> > 5, 'big', 'small')]", "big"},
        {"[IIF(<ds.\"Empty\"> = '', 'none', 'some')]", "none"},
        {"[IIF(<ds.\"S\"><>'','Fone: '+<ds.\"S\">,'')]", "Fone: x"},
        {"[IntToStr(<ds.\"A\"> + 1)]", "11"},
        {"[FormatFloat('#,##0.00', 1234.5)]", "1.234,50"},
        {"[Copy('abcdef', 2, 3)] [Length('abc')] [UpperCase('i')]", "bcd 3 I"},
        {"[Pos('cd', 'abcdef')] [Trim('  a ')] [Chr(65)] [LowerCase('AB')]", "3 a A ab"},
        {"[Round(2.5)] [Round(3.5)] [Trunc(-2.5)] [Abs(-2.5)]", "2 4 -2 2,5"}, // halves to even
        {"[Int(-2.5)] [Frac(-2.5)] [StrToInt(' 7 ') + 1] [FloatToStr(2.5)]", "-2 -0,5 8 2,5"},
        {"[DateToStr(EncodeDate(2024, 2, 29))] [FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, "
         "29))]",
         "29.02.2024 2024-02-29"},
        // a time value is that day's fraction wherever a date is taken
        {"[TimeToStr(<ds.\"T\">)] [<ds.\"T\"> * 2] [FormatDateTime('hh:nn', <ds.\"T\">)]",
         "12:00:00 1 12:00"},
        {"[EncodeDate(2024, 2, 30)]|[Chr(70000)]|[StrToInt('x')]|[Round(1e300)]", "|||"},
        {"[(1 + 2) * 3] [-2 + 5] [not True]", "9 3 False"},
        {"[Page#] / [<Page#> + 1]", "3 / 4"},
        {"[Title]", "Mr X"},             // a template variable, evaluated
        {"[Lines]", "a\nb"},             // with a line break: plain text
        {"[ds.\"A\" #n%2.2f]", "10.00"}, // inline format names '.' as the separator
        {"[<ds.\"B\"> #n%2,2f]", "2,50"},
        {"[ds.\"A\" #n#000]", "010"},
        {"[Unknown]", ""}, // nobody answers: empty
        {"[1 +]", ""},     // no valid expression
        {"[Foo(1)]", ""},  // unknown function
        {"[1 / 0]", ""},
        {"a [b", "a [b"},                   // unclosed: literal
        {"[UpperCase('[ds.\"S\"]')]", "X"}, // inner expression first
        {"['a]b']", "a]b"},                 // delimiter inside a string
        {"no expressions", "no expressions"},
    };
    for (const auto& row : rows) {
        // A fresh source per row, so recorded names and variables do not carry over between rows.
        FakeNames names;
        EXPECT_EQ(expand(QString::fromUtf8(row.text), names), QString::fromUtf8(row.expected))
            << row.text;
    }
}

// Every builtin is called with one argument fewer than its arity, with exactly its arity, and with
// one more. Its name is upper-cased. Only the exact count may resolve. For arity 2, the call forms
// are "NAME(1)", "NAME(1, 2)" and "NAME(1, 2, 3)".
TEST(Expressions, EveryBuiltinTakesExactlyItsArgumentsInAnyLetterCase) {
    const FormatSettings format = turkishFormat();
    for (const expr::Builtin& b : expr::builtins()) {
        const QString name = QString::fromLatin1(b.name);
        for (const int count : {b.arity - 1, b.arity, b.arity + 1}) {
            // An arity-0 builtin has no call with one argument fewer.
            if (count < 0)
                continue;
            QStringList args;
            for (int i = 0; i < count; ++i)
                args << QString::number(i + 1);
            FakeNames names;
            Evaluator ev(names, format);
            const QString call = name.toUpper() + '(' + args.join(", ") + ')';
            EXPECT_EQ(ev.resolve(call).has_value(), count == b.arity) << call.toStdString();
        }
    }
}

TEST(Expressions, HandlerGetsTheNameAsWrittenAndOverridesVariables) {
    FakeNames names;
    // The handler answers before the template's PRICE variable; "price" is no exact match for
    // the handler, so the variable (found in any letter case) answers it.
    EXPECT_EQ(expand("[PRICE]|[price]", names), "9,99|template");
    // Without template variables, nothing answers "price" and it prints empty. The handler was
    // still asked for both spellings, in text order.
    names.variables.clear();
    names.asked.clear();
    EXPECT_EQ(expand("[PRICE]|[price]", names), "9,99|");
    EXPECT_EQ(names.asked, (QStringList{"PRICE", "price"}));
}

// Neither a known field nor an unknown field of a dataset alias, nor a system variable, reaches
// the handler.
TEST(Expressions, HandlerIsNotAskedForDatasetFieldsOrSystemVariables) {
    FakeNames names;
    expand("[ds.\"A\"][ds.\"Missing\"][Page#]", names);
    EXPECT_TRUE(names.asked.isEmpty()) << names.asked.join(',').toStdString();
}

// The handler first gets the whole bracket text and leaves it unanswered. It is then asked for the
// single name inside, whose "9,99" is joined with ' TL'.
TEST(Expressions, CompoundExpressionIsOfferedWholeThenByName) {
    FakeNames names;
    EXPECT_EQ(expand("[<PRICE> + ' TL']", names), "9,99 TL");
    EXPECT_EQ(names.asked, (QStringList{"<PRICE> + ' TL'", "PRICE"}));
}

// A variable that refers to itself, and 5000 nested parentheses, must both stop and print empty
// rather than run without end.
TEST(Expressions, DeepOrSelfReferringInputEnds) {
    FakeNames names;
    names.variables = {{"Loop", "<Loop> + 1", true}};
    EXPECT_EQ(expand("[Loop]", names), "");
    const QString deep = QString(5000, '(') + "1" + QString(5000, ')');
    EXPECT_EQ(expand("[" + deep + "]", names), "");
}

// Each row formats its value by kind and format string; a non-empty decimal overrides the
// separator. The "/" in a date format prints as the settings' date separator (09.03.2024). The
// number 45000.5 taken as a date has a .5 fraction, which is 12:00. A boolean format lists the
// false text and then the true text.
TEST(DisplayFormats, FormatTable) {
    using K = DisplayFormat::Kind;
    const FormatSettings tr = turkishFormat();
    const struct {
        QVariant value;
        K kind;
        const char* format;
        const char* decimal;
        const char* expected;
    } rows[] = {
        {1234.5, K::Numeric, "%2.2n", "", "1.234,50"},
        {1234.5, K::Numeric, "%2.2f", "", "1234,50"},
        {1234.5, K::Numeric, "%2.2m", "", "1.234,50 TL"},
        {-3.456, K::Numeric, "%2.2m", "", "-3,46 TL"},
        {1234.5, K::Numeric, "%2.2n", ".", "1.234.50"},
        {1234.5, K::Numeric, "%g", "", "1234,5"},
        {7, K::Numeric, "%d", "", "7"},
        {42, K::Numeric, "%5d", "", "   42"},
        {1234.5, K::Numeric, "#,##0.00", "", "1.234,50"},
        {1234.5, K::Numeric, "R$ ###,##0.00", "", "R$ 1.234,50"},
        {-5, K::Numeric, "0.00;(0.00)", "", "(5,00)"},
        {0, K::Numeric, "0.00;-0.00;'zero'", "", "zero"},
        {7, K::Numeric, "000#", "", "007"},
        {QStringLiteral("12,5"), K::Numeric, "%2.2f", "", "12,50"}, // regional text
        {QStringLiteral("abc"), K::Numeric, "%2.2f", "", "abc"},    // not a number: as is
        {QDate(2024, 3, 9), K::DateTime, "dd/mm/yyyy", "", "09.03.2024"},
        {QDateTime(QDate(2024, 3, 9), QTime(7, 5)), K::DateTime, "hh:mm", "", "07:05"},
        {45000.5, K::DateTime, "yyyy-mm-dd hh:nn", "", "2023-03-15 12:00"},
        {true, K::Boolean, "Hayır,Evet", "", "Evet"},
        {0, K::Boolean, "Hayır,Evet", "", "Hayır"},
        {QVariant(), K::Numeric, "%2.2f", "", ""}, // null prints empty
    };
    for (const auto& row : rows) {
        DisplayFormat f;
        f.kind = row.kind;
        f.formatStr = QString::fromUtf8(row.format);
        f.decimalSeparator = QString::fromUtf8(row.decimal);
        // The value's plain text, which comes back unchanged when the value cannot be read as a
        // number, as with "abc".
        const QString text = valueText(row.value, tr);
        EXPECT_EQ(formatValue(row.value, text, f, tr), QString::fromUtf8(row.expected))
            << row.format << " " << row.value.toString().toStdString();
    }
}

// With zero hiding on, numeric zero prints blank with a format or without one. The text "0" is not
// numeric and stays, and nonzero values are formatted as usual.
TEST(DisplayFormats, HideZerosBlanksNumericZero) {
    const FormatSettings tr = turkishFormat();
    DisplayFormat numeric{DisplayFormat::Kind::Numeric, "%2.2f", {}, {}};
    EXPECT_EQ(formatValue(0.0, "0", numeric, tr, true), "");
    EXPECT_EQ(formatValue(0.0, "0", DisplayFormat{}, tr, true), "");
    EXPECT_EQ(formatValue(QStringLiteral("0"), "0", DisplayFormat{}, tr, true), "0");
    EXPECT_EQ(formatValue(1.0, "1", numeric, tr, true), "1,00");
}

// Through a whole report: datasets only when enabled, handler, formats, system variables.
TEST(ReportValues, MemosOfAPreparedLabel) {
    // The Name memo takes its text from DataField and DataSetName, whose letter case differs from
    // the dataset's, so its Text is ignored. In Discount, only the upper-case names get a handler
    // answer; the lower-case one prints empty between the slashes.
    const QString objects = R"(
<TfrxMemoView Name="Name" DataField="stokadi" DataSetName="DSBARKOD" Text="ignored"/>
<TfrxMemoView Name="Price" Text="[dsBarkod.&#34;FIYAT&#34;] TL" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n"/>
<TfrxMemoView Name="Discount" Text="[INDIRIMLIFIYAT]/[indirimlifiyat]/[INDIRIMTUTARI]"/>
<TfrxMemoView Name="Line" Text="[Line#]/[Page#]/[TotalPages#] [Date]"/>)";
    MemoryRecordSource ds("dsBarkod", {"STOKADI", "FIYAT"},
                          {{QStringLiteral("Çay"), 1234.5}, {QStringLiteral("Şeker"), 7.0}});
    // A fixed clock makes [Date] print 01.05.2024. It is cleared once the second prepare is done.
    os::setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(9, 0)); });
    QStringList asked;
    Report r;
    r.setFormatSettings(turkishFormat());
    r.setOnGetValue([&](const QString& name, QVariant& value) {
        asked << name;
        if (name == "INDIRIMLIFIYAT")
            value = QStringLiteral("99,90");
        else if (name == "INDIRIMTUTARI")
            value = QStringLiteral("0,00");
    });
    r.loadFromData(labelTemplate(objects), "values.fr3");

    // The data band's dataset is not added yet, so prepare gives one page with no memo text.
    r.prepare(); // no dataset enabled: the data band prints nothing
    ASSERT_EQ(r.pageCount(), 1);
    EXPECT_TRUE(pageTexts(r).isEmpty());

    // Two records give two labels, one per page. Line# and Page# count 1 and 2, and TotalPages# is
    // 2 on both.
    r.addRecordSource(&ds);
    r.prepare();
    os::setClock({});
    ASSERT_EQ(r.pageCount(), 2); // one label per record
    EXPECT_EQ(pageTexts(r, 0),
              (QStringList{"Çay", "1.234,50 TL", "99,90//0,00", "1/1/2 01.05.2024"}));
    EXPECT_EQ(pageTexts(r, 1),
              (QStringList{"Şeker", "7,00 TL", "99,90//0,00", "2/2/2 01.05.2024"}));
    // The handler was asked for the name spelled in lower case, but never for a dataset field
    // reference.
    EXPECT_TRUE(asked.contains("indirimlifiyat"));
    EXPECT_FALSE(asked.contains("dsBarkod.\"FIYAT\""));
}
