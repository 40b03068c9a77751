/*
 * Checks where Report::prepare places memos once a template is laid out on pages. page() wraps
 * bands in a 100 × 60 mm page with 5 mm margins on every side. band() builds one band holding a
 * 100 × 10 px memo at its top-left corner. placedMemos flattens the prepared pages into page
 * index, printed text and absolute position in px at 96 dpi, so expected values mix mm (times kMm)
 * with band heights in px. The tests cover print order and page breaks, data-band columns and
 * RowCount, objects placed directly on the page, group headers, and pages that only feed
 * subreports.
 */
#include "platform/report/report.h"
#include "report_test_support.h"

#include <gtest/gtest.h>

using namespace report;
using testsupport::MemoryRecordSource;

namespace {

struct Placed {
    int page;
    QString text;
    QPointF at; // px at 96 dpi
};

// Position is the item's origin plus the memo's top-left within its band. Items without a view and
// views other than memos are skipped. The order is page by page, then item order.
std::vector<Placed> placedMemos(const Report& r) {
    std::vector<Placed> out;
    for (int p = 0; p < r.pageCount(); ++p)
        for (const auto& item : r.prepared()->pages[static_cast<size_t>(p)].items)
            if (item.view && item.view->type == ViewType::Memo)
                out.push_back({p, item.text, item.origin + item.view->rect.topLeft()});
    return out;
}

QByteArray page(const QString& bands) {
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
<TfrxReportPage Name="Page1" PaperWidth="100" PaperHeight="60" LeftMargin="5" RightMargin="5"
                TopMargin="5" BottomMargin="5">
%1
</TfrxReportPage>
</TfrxReport>)")
        .arg(bands)
        .toUtf8();
}

// The arg calls fill placeholders lowest first: cls and name fill %1 and %2, top fills %3, height
// fills %4, and text with extra fill %5 and %6. Top and Height are px at 96 dpi.
QString band(const char* cls, const char* name, double top, double height, const char* text,
             const char* extra = "") {
    return QStringLiteral(R"(<%1 Name="%2" Top="%3" Height="%4" Width="340" %6>
  <TfrxMemoView Name="%2Memo" Left="0" Top="0" Width="100" Height="10" Text="%5"/>
</%1>)")
        .arg(QLatin1String(cls), QLatin1String(name))
        .arg(top)
        .arg(height)
        .arg(QLatin1String(text), QLatin1String(extra));
}

// Pixels per millimetre at 96 dpi, about 3.78.
constexpr double kMm = 96.0 / 25.4;

} // namespace

// Print order is title, child, page header, header, records, then footer. Heights add up: title 30
// + child 10 puts the page header at top+40, and header 25 puts the data header at top+65. Records
// are 40 px each, from top+77. Record 3 would run from top+157 to top+197, past footerTop (about
// top+169), so it moves to page 2. There only the page header repeats, and the footer follows
// record 3 at top+25+40.
TEST(ReportLayout, BandsStackInPrintOrderAndBreakPages) {
    // XML order is not print order; design Top values link headers and footers.
    const QString bands =
        band("TfrxPageFooter", "PF", 400, 20, "page footer [Page#]") +
        band("TfrxMasterData", "MD", 200, 40, "record [Line#]", R"(DataSetName="dsBarkod")") +
        band("TfrxReportTitle", "RT", 20, 30, "title", R"(Child="CH")") +
        band("TfrxChild", "CH", 300, 10, "child") +
        band("TfrxPageHeader", "PH", 60, 25, "page header") +
        band("TfrxFooter", "FT", 260, 15, "footer") + band("TfrxHeader", "HD", 150, 12, "header");
    MemoryRecordSource ds("dsBarkod", {"X"}, {{1}, {2}, {3}});
    Report r;
    r.addRecordSource(&ds);
    r.loadFromData(page(bands), "layout.fr3");
    r.prepare();
    ASSERT_EQ(r.pageCount(), 2);

    const double top = 5 * kMm;
    // The page footer sits with its 20 px height ending at the bottom margin, 60 − 5 mm.
    const double footerTop = 55 * kMm - 20;
    const struct {
        int page;
        const char* text;
        double y;
    } expected[] = {
        {0, "title", top},
        {0, "child", top + 30},
        {0, "page header", top + 40},
        {0, "header", top + 65},
        {0, "record 1", top + 77},
        {0, "record 2", top + 117},
        {0, "page footer 1", footerTop}, // record 3 does not fit above the page footer
        {1, "page header", top},
        {1, "record 3", top + 25},
        {1, "footer", top + 65},
        {1, "page footer 2", footerTop},
    };
    const auto placed = placedMemos(r);
    ASSERT_EQ(placed.size(), std::size(expected));
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(placed[i].page, expected[i].page);
        EXPECT_EQ(placed[i].text, QString::fromUtf8(expected[i].text));
        EXPECT_NEAR(placed[i].at.y(), expected[i].y, 0.01);
        EXPECT_NEAR(placed[i].at.x(), 5 * kMm, 0.01);
    }
}

// Two 90 px columns with a 10 px gap put record 2 at left+100, and record 3 starts a new row one
// band height (30) down. A band whose dataset is unknown prints RowCount times, with Line#
// counting 1 and 2. Without RowCount, such a band prints nothing. The dataset "DSBARKOD" matches
// "dsBarkod" regardless of letter case.
TEST(ReportLayout, DataBandColumnsAndRowCountWithoutDataset) {
    const QString bands =
        band("TfrxMasterData", "MD", 20, 30, "[Line#]",
             R"(DataSetName="dsBarkod" Columns="2" ColumnWidth="90" ColumnGap="10")") +
        band("TfrxMasterData", "Fixed", 80, 10, "fixed [Line#]",
             R"(DataSetName="nothing" RowCount="2")") +
        band("TfrxMasterData", "Skipped", 120, 10, "skipped", R"(DataSetName="nothing")");
    MemoryRecordSource ds("DSBARKOD", {"X"}, {{1}, {2}, {3}});
    Report r;
    r.addRecordSource(&ds);
    r.loadFromData(page(bands), "columns.fr3");
    r.prepare();
    ASSERT_EQ(r.pageCount(), 1);
    const double left = 5 * kMm, top = 5 * kMm;
    const struct {
        const char* text;
        double x, y;
    } expected[] = {
        {"1", left, top},
        {"2", left + 100, top},
        {"3", left, top + 30},
        {"fixed 1", left, top + 60},
        {"fixed 2", left, top + 70},
    };
    const auto placed = placedMemos(r);
    ASSERT_EQ(placed.size(), std::size(expected));
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(placed[i].text, QString::fromUtf8(expected[i].text));
        EXPECT_NEAR(placed[i].at.x(), expected[i].x, 0.01);
        EXPECT_NEAR(placed[i].at.y(), expected[i].y, 0.01);
    }
}

// A memo outside any band prints on every page at its own offset from the margins, even 5 px above
// the top one. Two 150 px bands exceed the 50 mm (about 189 px) printable height, so there are two
// pages.
TEST(ReportLayout, PageObjectsPrintOnEveryPageAtTheirPlace) {
    const QString xml =
        R"(<TfrxMemoView Name="OnPage" Left="10" Top="-5" Width="50" Height="10"
                               Text="on page"/>)" +
        band("TfrxMasterData", "MD", 20, 150, "[Line#]", R"(DataSetName="dsBarkod")");
    MemoryRecordSource ds("dsBarkod", {"X"}, {{1}, {2}});
    Report r;
    r.addRecordSource(&ds);
    r.loadFromData(page(xml), "null-band.fr3");
    r.prepare();
    ASSERT_EQ(r.pageCount(), 2);
    const auto placed = placedMemos(r);
    // Per page, the page memo comes first, then the band's memo.
    ASSERT_EQ(placed.size(), 4u);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(placed[p * 2].text, "on page");
        EXPECT_NEAR(placed[p * 2].at.x(), 5 * kMm + 10, 0.01);
        EXPECT_NEAR(placed[p * 2].at.y(), 5 * kMm - 5, 0.01);
        EXPECT_NEAR(placed[p * 2 + 1].at.y(), 5 * kMm, 0.01); // takes no space
    }
}

// A header prints each time the Condition value changes, and a footer closes each group: a, a, b
// gives two groups.
TEST(ReportLayout, GroupHeadersFollowTheirCondition) {
    const QString bands = band("TfrxGroupHeader", "GH", 20, 10, "group [dsBarkod.&#34;G&#34;]",
                               R"(Condition="dsBarkod.&#34;G&#34;")") +
                          band("TfrxMasterData", "MD", 40, 10, "item [dsBarkod.&#34;X&#34;]",
                               R"(DataSetName="dsBarkod")") +
                          band("TfrxGroupFooter", "GF", 60, 10, "end");
    MemoryRecordSource ds("dsBarkod", {"G", "X"}, {{"a", 1}, {"a", 2}, {"b", 3}});
    Report r;
    r.addRecordSource(&ds);
    r.loadFromData(page(bands), "groups.fr3");
    r.prepare();
    QStringList texts;
    for (const auto& p : placedMemos(r))
        texts << p.text;
    EXPECT_EQ(texts,
              (QStringList{"group a", "item 1", "item 2", "end", "group b", "item 3", "end"}));
}

// Only Page1 and Page4 are printed, so MD2's rows and "nested" never appear. The reference "PAGE3"
// differs from "Page3" only in letter case. The template lists TfrxSubreport among its skipped
// classes.
TEST(ReportLayout, PagesFeedingASubreportAreNotPrintedOnTheirOwn) {
    // Page1 shows the label with a subreport box drawn from Page2; Page3 feeds a subreport that
    // sits directly on Page1; Page4 is an ordinary second page.
    const QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport>
<TfrxReportPage Name="Page1" PaperWidth="50" PaperHeight="30">
  <TfrxMasterData Name="MD1" Top="20" Height="40" DataSetName="dsBarkod">
    <TfrxMemoView Name="M1" Width="100" Height="10" Text="label [dsBarkod.&#34;X&#34;]"/>
    <TfrxSubreport Name="Sub1" Top="10" Width="100" Height="20" Page="Page2"/>
  </TfrxMasterData>
  <TfrxSubreport Name="Sub2" Top="80" Width="100" Height="20" Page="PAGE3"/>
</TfrxReportPage>
<TfrxReportPage Name="Page2">
  <TfrxMasterData Name="MD2" Top="20" Height="10" DataSetName="dsBarkod">
    <TfrxMemoView Name="M2" Width="100" Height="10" Text="row [dsBarkod.&#34;X&#34;]"/>
  </TfrxMasterData>
</TfrxReportPage>
<TfrxReportPage Name="Page3">
  <TfrxMemoView Name="M3" Width="100" Height="10" Text="nested"/>
</TfrxReportPage>
<TfrxReportPage Name="Page4" PaperWidth="50" PaperHeight="30">
  <TfrxMemoView Name="M4" Width="100" Height="10" Text="back"/>
</TfrxReportPage>
</TfrxReport>)";
    MemoryRecordSource ds("dsBarkod", {"X"}, {{7}});
    Report r;
    r.addRecordSource(&ds);
    r.loadFromData(xml, "subreport.fr3");
    r.prepare();
    ASSERT_EQ(r.pageCount(), 2);
    QStringList texts;
    for (const auto& p : placedMemos(r))
        texts << QString::number(p.page) + ":" + p.text;
    EXPECT_EQ(texts, (QStringList{"0:label 7", "1:back"}));
    EXPECT_TRUE(r.reportTemplate()->skippedClasses.contains("TfrxSubreport"));
}
