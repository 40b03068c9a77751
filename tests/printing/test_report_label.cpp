#include "platform/db/stored_proc.h"
#include "platform/print/printer_list.h"
#include "platform/report/prepared_page.h"
#include "platform/report/print_target.h"
#include "platform/report/report.h"
#include "printing/untLabelPrint.h"
#include "printing/untReportPrint.h"
#include "tests/printing/printing_fixture.h"
#include "tests/support/recording_messages.h"

#include <QDir>
#include <QFile>

namespace {

// Records what would go to the printer: the printer's name and the texts of the pages.
class RecordingTarget : public report::PrintTarget {
  public:
    void print(const report::Report& r, const QString& printerName, int) override {
        ++prints;
        printer = printerName;
        texts.clear();
        if (const auto* p = r.prepared())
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

// The demo labels of a branch whose price differs from the central depot's; on both backends.
class BranchPrice : public ReportLabel, public ::testing::WithParamInterface<DbBackend> {
  protected:
    BranchPrice() : ReportLabel(GetParam()) {}
    void SetUp() override {
        ReportLabel::SetUp();
        if (const QString why = folder.unavailableText(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
};
INSTANTIATE_TEST_SUITE_P(Backends, BranchPrice, allDbBackends(), dbBackendName);

TEST_P(BranchPrice, EveryDemoLabelCarriesThePriceTheWindowShows) {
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
