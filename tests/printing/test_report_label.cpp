#include "platform/db/stored_proc.h"
#include "platform/print/printer_list.h"
#include "platform/report/prepared_page.h"
#include "platform/report/print_target.h"
#include "platform/report/report.h"
#include "printing/untLabelPrint.h"
#include "printing/untReportPrint.h"
#include "tests/printing/printing_fixture.h"
#include "tests/support/both_backends.h"
#include "tests/support/recording_messages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Records what would go to the printer: the printer's name and the texts of the pages, which
// come from the report that prints them.
class RecordingTarget : public report::PrintTarget {
  public:
    void print(const report::PageSource& pages, const QString&, const QString& printerName,
               int) override {
        ++prints;
        printer = printerName;
        texts.clear();
        const auto* r = dynamic_cast<const report::Report*>(&pages);
        if (const auto* p = r ? r->prepared() : nullptr)
            for (const auto& page : p->pages)
                for (const auto& item : page.items)
                    texts << item.text;
    }
    int prints = 0;
    QString printer;
    QStringList texts;
};

class ReportLabel : public PrintingTest {
  protected:
    explicit ReportLabel(DbBackend backend = DbBackend::SQLite) : PrintingTest(backend) {}
    void SetUp() override {
        PrintingTest::SetUp();
        target = std::make_shared<RecordingTarget>();
        report::setPrintTargetOverride(target);
        print::setPrinterListOverride(QStringList{"Etiket-1", "Etiket-2"});
        QDir(folder.path()).mkpath("demo");
        for (const char* n : {"raf_etiketi.fr3", "indirim_etiketi.fr3"})
            QFile::copy(QString(PILVONEX_SOURCE_DIR "/demo/") + n, path(QString("demo/") + n));
    }
    void TearDown() override {
        report::setPrintTargetOverride(nullptr);
        print::clearPrinterListOverride();
        PrintingTest::TearDown();
    }

    // Label type 2 is the discount label, type 1 the shelf label.
    QString print(const QString& code, double price, int labelType = 2, int printer = 0) {
        QString msg = "old";
        PrintBarcodeLabel(code, 1, labelType, 1, price, 0, printer, msg);
        return msg;
    }
    bool printed(const QString& text) const { return target->texts.join('\n').contains(text); }

    std::shared_ptr<RecordingTarget> target;
    RecordingMessages messages;
};

TEST_F(ReportLabel, DiscountTextsOfEachLabelAndTheChosenPrinter) {
    EXPECT_EQ(print("ST00001", 205), "");
    EXPECT_EQ(target->prints, 1);
    EXPECT_EQ(target->printer, "Etiket-1");
    EXPECT_TRUE(printed("174,90 TL")) << target->texts.join('|').toStdString();
    EXPECT_TRUE(printed("-30,10 TL"));
    EXPECT_TRUE(printed("Çaykur Rize Çayı 1000 g"));
    EXPECT_EQ(IndirimliFiyat, "174,90");
    EXPECT_TRUE(messages.shown.empty());

    // The next label answers with its own texts: no promotion gives zero.
    EXPECT_EQ(print("ST00002", 50, 2, 1), "");
    EXPECT_EQ(target->printer, "Etiket-2");
    EXPECT_EQ(IndirimliFiyat, "0,00");
    EXPECT_EQ(IndirimTutari, "0,00");
    EXPECT_TRUE(printed("0,00 TL"));
    EXPECT_FALSE(printed("174,90"));
}

TEST_F(ReportLabel, HandlerAnswersOnlyTheExactNames) {
    IndirimliFiyat = "1,00";
    IndirimTutari = "2,00";
    TFr fr;
    const struct {
        const char* name;
        const char* answer; // empty: not answered
    } cases[] = {{"INDIRIMLIFIYAT", "1,00"},
                 {"INDIRIMTUTARI", "2,00"},
                 {"indirimlifiyat", ""},
                 {"IndirimTutari", ""},
                 {"FIYAT", ""}};
    for (const auto& c : cases) {
        QVariant v;
        fr.frxReportGetValue(c.name, v);
        EXPECT_EQ(v.isValid() ? v.toString() : QString(), QString::fromUtf8(c.answer)) << c.name;
    }
}

TEST_F(ReportLabel, PrinterOutsideTheListShowsTheMessageAndPrintsAnyway) {
    for (int index : {-1, 2, 99}) {
        messages.shown.clear();
        EXPECT_EQ(print("ST00001", 205, 1, index), "");
        ASSERT_EQ(messages.shown.size(), 1u) << index;
        EXPECT_TRUE(messages.shown[0].text.startsWith("Barkod Basımında Hata : "));
        EXPECT_TRUE(messages.shown[0].text.endsWith(
            "\r\nLütfen Yönetim Programından Barkod Yazıcı Seçimini Kontrol Ediniz.!"));
        EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::None);
        EXPECT_FALSE(messages.shown[0].topLeft.has_value());
        EXPECT_EQ(target->prints, 1 + (index == -1 ? 0 : index == 2 ? 1 : 2));
        EXPECT_EQ(target->printer, ""); // the template's "Default": the system's default
    }
}

TEST_F(ReportLabel, TemplateNamingAnUninstalledPrinterOrNoPrinters) {
    // The template names a printer that is not installed; choosing an installed one works.
    ASSERT_TRUE(setTemplatePrinter(path("demo/raf_etiketi.fr3"), "Etiket-2"));
    EXPECT_EQ(print("ST00001", 205, 1, 1), ""); // already the template's: no selection
    EXPECT_EQ(target->printer, "Etiket-2");
    EXPECT_TRUE(messages.shown.empty());

    print::setPrinterListOverride(QStringList());
    EXPECT_EQ(print("ST00001", 205, 1, 0), "");
    EXPECT_TRUE(messages.shown.empty()); // no selection, no message
    EXPECT_EQ(target->prints, 2);        // prepared and printed all the same
}

// The demo labels on both backends.
class DemoLabels : public OnBothBackends<ReportLabel> {};
INSTANTIATE_TEST_SUITE_P(Backends, DemoLabels, allDbBackends(), dbBackendName);

// A branch whose price differs from the central depot's.
TEST_P(DemoLabels, EveryDemoLabelCarriesThePriceTheWindowShows) {
    // ST00046 costs 49,90 in the central depot and 47,90 in Kadıköy, the working depot, with
    // 20 % off. The window reads its price as the scan road does.
    db::StoredProc browse(&dm->ConnMain);
    browse.setProcedureName("SP_STOK_MAIN_EL_TERMINALI_BROWSE;1");
    browse.refreshParameters();
    browse.paramByName(u"@DEPOID").setAsInteger(2);
    browse.paramByName(u"@ID").setValue(QString("46"));
    browse.open();
    const double shown = browse.fieldByName(u"FIYAT").asFloat();
    browse.close();
    ASSERT_DOUBLE_EQ(shown, 47.90);
    ASSERT_DOUBLE_EQ(
        query("SELECT FIYAT FROM STOK_DEPO WHERE STOKID = 46 AND DEPOID = 1").toDouble(), 49.90);

    EXPECT_EQ(print("ST00046", shown, 1), ""); // "Raf Etiketi"
    EXPECT_TRUE(printed("47,90 TL")) << target->texts.join('|').toStdString();
    EXPECT_FALSE(printed("49,90"));
    EXPECT_EQ(print("ST00046", shown, 2), ""); // "İndirim Etiketi": was, discount, now
    EXPECT_TRUE(printed("47,90 TL")) << target->texts.join('|').toStdString();
    EXPECT_TRUE(printed("-9,58 TL"));
    EXPECT_TRUE(printed("38,32 TL"));
    EXPECT_FALSE(printed("49,90"));

    // "Barkod Etiketi", the printer-command template.
    QFile::copy(PILVONEX_SOURCE_DIR "/demo/zpl_50x30.prn", path("demo/zpl_50x30.prn"));
    setIni("BARKODPORT", path("port.prn"));
    setIni("PORTSENDTYPE", "0");
    EXPECT_EQ(print("ST00046", shown, 3), "");
    const QByteArray zpl = readFile("port.prn");
    EXPECT_TRUE(zpl.contains("47,90")) << zpl.toStdString();
    EXPECT_FALSE(zpl.contains("49,90"));
}

// Writes each label into a PDF file of its own, numbered in printing order.
class PdfFilesTarget : public report::PrintTarget {
  public:
    explicit PdfFilesTarget(QString dir) : dir_(std::move(dir)) { QDir().mkpath(dir_); }
    void print(const report::PageSource& labelPages, const QString& name, const QString& printer,
               int copies) override {
        pages.push_back(labelPages.pageCount());
        report::pdfFileTarget(QStringLiteral("%1/label-%2.pdf")
                                  .arg(dir_)
                                  .arg(static_cast<int>(pages.size()), 4, 10, QChar('0')))
            ->print(labelPages, name, printer, copies);
    }
    std::vector<int> pages; // of each label
  private:
    QString dir_;
};

// Runs a shell command in `dir` and gives its standard output.
QString shell(const QString& command, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start("bash", {"-c", command});
    if (!p.waitForFinished(120000))
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int gs1CheckDigit(const QString& digits) {
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i)
        sum += digits[digits.size() - 1 - i].digitValue() * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

// Every article of the demo, printed as the window prints it: each report label decodes to the
// article's barcode, and the printer-command label holds the data from which the printer makes
// that barcode.
TEST_P(DemoLabels, EveryArticlesLabelsCarryItsBarcodeForAScanner) {
    for (const char* tool : {"pdfunite", "pdftoppm", "zbarimg"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    // The free article's labels too: the zero-price rule is not under test here.
    exec({"UPDATE SETTINGS SET VALUE = '1' WHERE NAME = 'ISSIFIRFIYATETIKET'"},
         {"UPDATE settings SET value = '1' WHERE name = 'ISSIFIRFIYATETIKET'"});
    folder.copyDemoTemplates();
    setIni("BARKODPORT", path("port.prn"));
    setIni("PORTSENDTYPE", "0");
    const QString dir = path("pdf");
    const auto pdfs = std::make_shared<PdfFilesTarget>(dir);
    report::setPrintTargetOverride(pdfs);

    struct Article {
        QString code;
        QString barcode; // the main one, as the lookup list shows it
        int type;
        double price;
    };
    std::vector<Article> articles;
    db::StoredProc browse(&dm->ConnMain);
    browse.setProcedureName("SP_STOK_MAIN_EL_TERMINALI_BROWSE;1");
    browse.refreshParameters();
    browse.paramByName(u"@DEPOID").setAsInteger(2);
    for (browse.open(); !browse.eof(); browse.next())
        articles.push_back({browse.fieldByName(u"STOKKODU").asString(),
                            browse.fieldByName(u"BARKOD").asString(),
                            browse.fieldByName(u"BARKODTIPID").asInteger(),
                            browse.fieldByName(u"FIYAT").asFloat()});
    browse.close();
    ASSERT_GT(articles.size(), 300u);

    static const QRegularExpression zplCode(R"(\^B([E8])N[^^]*\^FD(\d*)\^FS)");
    std::vector<std::string> expected; // of each report label
    for (const Article& a : articles) {
        SCOPED_TRACE(a.code.toStdString());
        for (int label : {1, 2}) { // "Raf Etiketi", "İndirim Etiketi"
            QString msg;
            PrintBarcodeLabel(a.code, a.type, label, 1, a.price, 0, 0, msg);
            EXPECT_EQ(msg, "");
            expected.push_back(
                ((a.barcode.size() == 8 ? "EAN-8:" : "EAN-13:") + a.barcode).toStdString());
            ASSERT_EQ(pdfs->pages.size(), expected.size());
            EXPECT_EQ(pdfs->pages.back(), 1);
        }
        if (a.type == 3)
            continue; // weighed articles get their barcode label from the scale
        QString msg;
        PrintBarcodeLabel(a.code, a.type, 3, 1, a.price, 0, 0, msg); // "Barkod Etiketi"
        EXPECT_EQ(msg, "");
        const auto m = zplCode.match(QString::fromLatin1(readFile("port.prn")));
        ASSERT_TRUE(m.hasMatch());
        const QString data = m.captured(2);
        EXPECT_EQ(m.captured(1), a.barcode.size() == 8 ? "8" : "E");
        EXPECT_EQ(data + QString::number(gs1CheckDigit(data)), a.barcode);
    }
    EXPECT_TRUE(messages.shown.empty());

    // One run of each tool over all the labels (qpdf takes one file at a time), rasterised at a
    // label printer's 203 dpi.
    if (!QStandardPaths::findExecutable("qpdf").isEmpty()) {
        EXPECT_EQ(shell("printf '%s\\n' label-*.pdf | "
                        "xargs -P 3 -I{} sh -c 'qpdf --check {} >/dev/null 2>&1 || echo {}'",
                        dir),
                  "");
    }
    shell("pdfunite label-*.pdf all.pdf && pdftoppm -r 203 -gray all.pdf page", dir);
    const QString xml = shell("zbarimg --xml page-*.pgm 2>/dev/null", dir);
    std::vector<std::string> decoded;
    static const QRegularExpression symbol(
        R"(<symbol type='([^']*)'[^>]*><data><!\[CDATA\[([^\]]*)\]\]></data>)");
    for (const QString& source : xml.split("<source href=").mid(1)) {
        QStringList symbols;
        for (auto it = symbol.globalMatch(source); it.hasNext();) {
            const auto m = it.next();
            symbols << m.captured(1) + ':' + m.captured(2);
        }
        decoded.push_back(symbols.join(' ').toStdString());
    }
    ASSERT_EQ(decoded.size(), expected.size()) << xml.left(2000).toStdString();
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(decoded[i], expected[i]) << "label " << i + 1;
}

TEST_F(ReportLabel, TemplateDeletedAfterTheLookup) {
    // The label file was found by the lookup and is gone when the report loads it.
    QString msg;
    auto row = openSelect("SELECT 'ST00001' AS STOKKODU, 'Ad' AS STOKADI");
    auto promo = openSelect("SELECT 1.5 AS INDIRIMLIFIYAT, 0.5 AS INDIRIMTUTARI");
    PrintReportLabel("gone.fr3", *row, *promo, 0, msg);
    EXPECT_EQ(msg, "");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "gone.fr3 Bulunamadı.");
    EXPECT_EQ(target->prints, 0); // a report without a template has no page to send
    EXPECT_FALSE(row->isActive());
    EXPECT_FALSE(promo->isActive());
}

TEST_F(ReportLabel, DamagedTemplateRaisesAnErrorAndClosesTheRows) {
    writeFile("bad.fr3", "<TfrxReport><broken");
    auto row = openSelect("SELECT 'ST00001' AS STOKKODU");
    auto promo = openSelect("SELECT 1.5 AS INDIRIMLIFIYAT, 0.5 AS INDIRIMTUTARI");
    QString msg;
    try {
        PrintReportLabel("bad.fr3", *row, *promo, 0, msg);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("bad.fr3")) << e.what();
    }
    EXPECT_EQ(target->prints, 0);
    EXPECT_FALSE(row->isActive());
    EXPECT_FALSE(promo->isActive());
}

} // namespace
