/*
 * Checks how a Report picks a printer and hands its prepared pages to a print target. A
 * ScopedPrinterList replaces the installed printer names while it is in scope. A RecordingTarget,
 * installed with setPrintTargetOverride, captures what print() sends in place of a real printer.
 * pdfFileTarget writes the pages to a PDF, which is checked by its header, by EXPECT_QPDF_CLEAN
 * and, when pdfinfo is installed, by page count and size.
 */
#include "platform/print/printer_list.h"
#include "platform/report/report.h"
#include "report_test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;
using testsupport::corpusDir;
using testsupport::demoPath;
using testsupport::labelTemplate;
using testsupport::MemoryRecordSource;

namespace {

// Stands in for a printer. Each print() call appends the document name, printer name and page
// count, so the sizes of these lists count the calls; copies keeps only the value from the last
// call.
class RecordingTarget : public PrintTarget {
  public:
    void print(const PageSource& pages, const QString& documentName, const QString& printerName,
               int copies) override {
        names << documentName;
        printers << printerName;
        this->pages.push_back(pages.pageCount());
        this->copies = copies;
    }
    QStringList names;
    QStringList printers;
    std::vector<int> pages;
    int copies = 0;
};

} // namespace

TEST(PrinterList, OverrideReplacesTheInstalledList) {
    {
        // Inside the scope the override is the whole list in the given order. The default is its
        // first entry, Zebra, not argox, which would come first alphabetically.
        print::ScopedPrinterList printers({"Zebra", "argox", "Brother"});
        EXPECT_EQ(print::installedPrinterNames(), (QStringList{"Zebra", "argox", "Brother"}));
        EXPECT_EQ(print::defaultPrinterName(), "Zebra");
    }
    {
        print::ScopedPrinterList none({});
        EXPECT_TRUE(print::installedPrinterNames().isEmpty());
        EXPECT_TRUE(print::defaultPrinterName().isEmpty());
    }
    // The system list comes back in one stable order.
    const QStringList system = print::installedPrinterNames();
    // Both scopes have ended, so the system list is back. Two reads must agree, and each name must
    // sort at or before the next, ignoring case.
    EXPECT_EQ(system, print::installedPrinterNames());
    for (int i = 1; i < system.size(); ++i)
        EXPECT_LE(QString::compare(system[i - 1], system[i], Qt::CaseInsensitive), 0);
}

TEST(ReportPrinting, PrinterNameComesFromTheTemplate) {
    Report r;
    // With no template, and with a template that has no PrintOptions.Printer, the name is the
    // literal Default.
    EXPECT_EQ(r.printerName(), "Default");
    r.loadFromFile(demoPath("raf_etiketi.fr3"));
    EXPECT_EQ(r.printerName(), "Default");
    // Rewrites the root's opening tag to add printer and copies attributes. After C++ unescaping,
    // the expected name is \\srv\TE200 with two leading backslashes.
    r.loadFromData(labelTemplate("").replace("<TfrxReport Version=\"6.9.3\">",
                                             "<TfrxReport PrintOptions.Printer=\"\\\\srv\\TE200\" "
                                             "PrintOptions.Copies=\"2\">"),
                   "printer.fr3");
    EXPECT_EQ(r.printerName(), "\\\\srv\\TE200");
    EXPECT_EQ(r.printOptions().copies, 2);
}

// selectPrinter matches the name from setPrinterName against the installed names exactly, case
// included. A failed match throws a ReportError naming the requested printer and leaves the target
// empty.
TEST(ReportPrinting, SelectPrinterNeedsAnInstalledName) {
    print::ScopedPrinterList printers({"Argox", "Zebra"});
    Report r;
    r.setPrinterName("Zebra");
    EXPECT_NO_THROW(r.selectPrinter());
    EXPECT_EQ(r.targetPrinterName(), "Zebra");
    r.setPrinterName("zebra"); // exact names only
    try {
        r.selectPrinter();
        FAIL() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains("zebra")) << e.what();
    }
    EXPECT_EQ(r.targetPrinterName(), ""); // the default printer
}

TEST(ReportPrinting, PrintSendsPreparedPagesToTheTarget) {
    print::ScopedPrinterList printers({"Argox", "Zebra"});
    auto target = std::make_shared<RecordingTarget>();
    // Routes every print() to the recorder. It is cleared below, before the checks, so later tests
    // do not print into it.
    setPrintTargetOverride(target);
    MemoryRecordSource ds("dsBarkod", {"STOKADI", "FIYAT", "BARKOD"},
                          {{"A", 1.0, "8690000000012"}, {"B", 2.0, "8690000000012"}});
    Report r;
    r.addRecordSource(&ds);
    r.loadFromFile(demoPath("raf_etiketi.fr3"));
    r.setPrinterName("Zebra");
    r.selectPrinter();
    r.prepare();
    r.prepare(); // afresh, not added to the first pages
    // Two records make two labels, so two pages; a second prepare() that added to the first would
    // give four.
    EXPECT_EQ(r.pageCount(), 2);
    r.print();

    Report empty; // no template: nothing goes out
    empty.print();
    setPrintTargetOverride(nullptr);

    // A single entry shows the empty report sent nothing. The document name is the template's file
    // name.
    EXPECT_EQ(target->names, QStringList{"raf_etiketi.fr3"});
    EXPECT_EQ(target->printers, QStringList{"Zebra"});
    EXPECT_EQ(target->pages, std::vector<int>{2});
    EXPECT_EQ(target->copies, 1);
}

TEST(ReportPrinting, PdfTargetWritesOnePagePerLabel) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("out.pdf");
    MemoryRecordSource ds("dsBarkod", {"STOKADI", "FIYAT", "BARKOD"},
                          {{"A", 1.0, "8690000000012"}, {"B", 2.0, ""}, {"C", 3.0, "x"}});
    Report r;
    r.addRecordSource(&ds);
    r.loadFromFile(demoPath("indirim_etiketi.fr3"));
    r.setPrintTarget(pdfFileTarget(pdf));
    r.print(); // prepares first
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    EXPECT_QPDF_CLEAN(pdf);
    if (!testsupport::haveTool("pdfinfo"))
        GTEST_SKIP() << "pdfinfo is not installed";
    const QString info = testsupport::runTool("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages: +3\n"))) << info.toStdString();
    // 50 x 30 mm as designed, not a turned portrait page.
    const auto size = QRegularExpression(R"(Page size: +([\d.]+) x ([\d.]+) pts)").match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    // At 72 points per 25.4 mm, 50 mm and 30 mm are about 141.7 and 85.0 points. A width below the
    // height would mean a turned page.
    EXPECT_NEAR(size.captured(1).toDouble(), 141.7, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 85.0, 1.0);
    EXPECT_TRUE(info.contains(QRegularExpression("Page rot: +0\n"))) << info.toStdString();
}

TEST(ReportPrinting, PdfTargetRefusesAFileItCannotWrite) {
    MemoryRecordSource ds("dsBarkod", {"STOKADI", "FIYAT", "BARKOD"},
                          {{"A", 1.0, "8690000000012"}});
    Report r;
    r.addRecordSource(&ds);
    r.loadFromFile(demoPath("raf_etiketi.fr3"));
    // Writes to /dev/full always fail, and the folder path does not exist. Both must raise a
    // ReportError whose message names the path.
    for (const QString& path : {QString("/dev/full"), QString("/no/such/folder/out.pdf")}) {
        r.setPrintTarget(pdfFileTarget(path));
        try {
            r.print();
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const ReportError& e) {
            EXPECT_EQ(e.message(), "Yazdırılamadı: " + path + " dosyasına yazılamıyor.");
        }
    }
}
