/*
 * Drives PrintBarcodeLabel against the demo database on each backend. It finds the label file row,
 * then the article by code, then the zero-price setting, then the promotion. It fills the
 * template's fields, writes Barkod.Txt and sends it to the port named in the ini. The statement
 * counts 2, 4 and 6 in the tests pin where each failure stops that order. LabelFileExtension is
 * checked on its own by a table.
 */
#include "core/dmMain.h"
#include "platform/db/stored_proc.h"
#include "platform/print/printer_list.h"
#include "platform/report/print_target.h"
#include "printing/print_error.h"
#include "printing/untCommandPrint.h"
#include "printing/untLabelPrint.h"
#include "tests/printing/printing_fixture.h"
#include "tests/support/both_backends.h"

#include <QDir>
#include <QFile>
#include <limits>
#include <sys/stat.h>

namespace {

// The lowercased extension is taken from the last dot after the last '/', '\\' or ':'. So
// "demo.fr3\\label" and "x.fr3:label" have no extension, a bare ".Fr3" gives ".fr3", and a
// trailing dot gives ".".
TEST(LabelFileExtension, Table) {
    const struct {
        const char* name;
        const char* ext;
    } cases[] = {
        {"label.fr3", ".fr3"}, {"demo/Label.FR3", ".fr3"}, {"label.fr3.bak", ".bak"},
        {"label", ""},         {"demo.d/label", ""},       {"demo.fr3\\label", ""},
        {"c:label", ""},       {"x.fr3:label", ""},        {".Fr3", ".fr3"},
        {"label.", "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelFileExtension(c.name), c.ext) << c.name;
}

// One article of the demo database with a fixed promotion, its label file for barcode type 1
// and label type 1 in the program folder, and a file as the port; on both backends.
class Label : public OnBothBackends<PrintingTest> {
  protected:
    // The promotion's window spans any test run, so the discounted price 8.75 always applies. The
    // template's "{ZL,1,8}" makes a price of 12.5 into "00012,50".
    void SetUp() override {
        OnBothBackends::SetUp();
        if (IsSkipped())
            return;
        id = query("SELECT ID FROM STOK_MAIN ORDER BY ID LIMIT 1");
        code = query("SELECT STOKKODU FROM STOK_MAIN WHERE ID = " + id);
        name = query("SELECT STOKADI FROM STOK_MAIN WHERE ID = " + id);
        exec({"DELETE FROM POS_PROMOSYON WHERE STOKID = " + id,
              "INSERT INTO POS_PROMOSYON (STOKID, PROMOSYONADI, INDIRIMLIFIYAT, BASLANGICTARIHI, "
              "BITISTARIHI, AKTIF) VALUES (" +
                  id + ", 'Test', 8.75, '2000-01-01 00:00:00', '2999-12-31 23:59:59', TRUE)"});
        setLabelFile(1, 1, "label.prn");
        writeFile("label.prn", "[STOKKODU]\n{ZL,1,8}[FIYAT]\n[INDIRIMLIFIYAT]\n");
        setIni("BARKODPORT", "PORT.OUT");
    }

    // Deleting before inserting leaves exactly one row for the type and label pair, so the lookup
    // finds this file.
    void setLabelFile(int tip, int etiket, const QString& file) const {
        const QString where =
            QStringLiteral("BARKODTIPID = %1 AND BARKODETIKETID = %2").arg(tip).arg(etiket);
        exec({"DELETE FROM STOK_BARKOD_DOSYA WHERE " + where,
              QStringLiteral("INSERT INTO STOK_BARKOD_DOSYA (BARKODTIPID, BARKODETIKETID, "
                             "DOSYADI) VALUES (%1, %2, '%3')")
                  .arg(tip)
                  .arg(etiket)
                  .arg(file)});
    }
    // A null value leaves no row at all, which differs from a row holding an empty value.
    void setSetting(const char* value) const {
        exec({"DELETE FROM SETTINGS WHERE NAME = 'ISSIFIRFIYATETIKET'"});
        if (value)
            exec({QStringLiteral("INSERT INTO SETTINGS (NAME, VALUE) VALUES "
                                 "('ISSIFIRFIYATETIKET', '%1')")
                      .arg(value)});
    }
    // Barkod.Txt is removed first so that "<missing>" shows nothing was written. The message
    // starts non-empty so the test can see whether the call clears or sets it.
    QString print(double fiyat = 12.5, const QString& barkod = {}, int tip = 1) {
        QFile::remove(path("Barkod.Txt"));
        QString msg = QStringLiteral("old text");
        PrintBarcodeLabel(barkod.isEmpty() ? code : barkod, tip, 1, 1, fiyat, 0, -1, msg);
        return msg;
    }
    // These counts show which lookups ran before the call stopped.
    quint64 statements() const { return dm->ConnMain.statementCount(); }

    QString id, code, name;
    const QString notFound = QStringLiteral(" Kodlu Barkoda Ait Barkod Dosyası Bulunamadı.!");
};
INSTANTIATE_TEST_SUITE_P(Backends, Label, allDbBackends(), dbBackendName);

TEST_P(Label, PrintsThroughTheTemplateAndSendsToThePort) {
    EXPECT_EQ(print(), "");
    // Lines end in CR LF and prices use a decimal comma. The same bytes must reach both the file
    // and the port.
    const QByteArray expected = (code + "\r\n00012,50\r\n8,75\r\n").toLatin1();
    EXPECT_EQ(readFile("Barkod.Txt"), expected);
    EXPECT_EQ(readFile("PORT.OUT"), expected);
    EXPECT_TRUE(dm->spDo.procedureName().isEmpty()); // objects of its own, not spDo
}

// With no promotion row the field reads as 0,00 rather than failing.
TEST_P(Label, NoPromotionReadsZero) {
    exec({"DELETE FROM POS_PROMOSYON WHERE STOKID = " + id});
    EXPECT_EQ(print(), "");
    EXPECT_EQ(readFile("Barkod.Txt"), (code + "\r\n00012,50\r\n0,00\r\n").toLatin1());
}

// Uses the first .prn row of the demo data and copies its file from the source tree, keeping its
// relative path. Afterwards no '[' or '{' may remain unreplaced.
TEST_P(Label, DemoLabelFileAsStored) {
    const QString row = "(SELECT ID FROM STOK_BARKOD_DOSYA WHERE DOSYADI LIKE '%.prn' ORDER BY "
                        "ID LIMIT 1)";
    const QString file = query("SELECT DOSYADI FROM STOK_BARKOD_DOSYA WHERE ID = " + row);
    const int tip = query("SELECT BARKODTIPID FROM STOK_BARKOD_DOSYA WHERE ID = " + row).toInt();
    const int etiket =
        query("SELECT BARKODETIKETID FROM STOK_BARKOD_DOSYA WHERE ID = " + row).toInt();
    QDir(folder.path()).mkpath(QFileInfo(file).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(PILVONEX_SOURCE_DIR "/") + file, path(file)));

    QString msg;
    PrintBarcodeLabel(code, tip, etiket, 1, 12.5, 0, -1, msg);
    EXPECT_EQ(msg, "");
    const QString out = QString::fromLatin1(readFile("Barkod.Txt"));
    EXPECT_TRUE(out.contains("12,50")) << out.toStdString();
    EXPECT_TRUE(out.contains("8,75 TL")) << out.toStdString();
    EXPECT_FALSE(out.contains('[') || out.contains('{')) << out.toStdString();
}

// A missing row, a missing file, an empty name, a folder, a device and a FIFO all give the same
// not-found message. Each stops after two statements, before the article is looked up.
TEST_P(Label, LabelFileNotFoundTable) {
    QDir(folder.path()).mkdir("folder");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("label.fifo")).constData(), 0600), 0);
    const struct {
        const char* file; // nullptr: no row
    } cases[] = {{nullptr}, {"missing.prn"}, {""}, {"folder"}, {"/dev/zero"}, {"label.fifo"}};
    for (const auto& c : cases) {
        exec({"DELETE FROM STOK_BARKOD_DOSYA WHERE BARKODTIPID = 1 AND BARKODETIKETID = 1"});
        if (c.file)
            setLabelFile(1, 1, c.file);
        const quint64 before = statements();
        EXPECT_EQ(print(), code + notFound) << (c.file ? c.file : "no row");
        EXPECT_EQ(statements() - before, 2u) << "only the label file procedure is called";
        EXPECT_EQ(readFile("Barkod.Txt"), "<missing>");
    }
}

// One byte over kMaxLabelFileSize throws PrintError naming the limit and the file. The message is
// emptied first, and nothing reaches the file or the port.
TEST_P(Label, OversizedLabelFileIsRefusedAndNothingIsSent) {
    writeFile("label.prn", QByteArray(kMaxLabelFileSize + 1, ' '));
    QString msg = "old text";
    try {
        PrintBarcodeLabel(code, 1, 1, 1, 12.5, 0, -1, msg);
        ADD_FAILURE() << "an oversized label file was read";
    } catch (const PrintError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Barkod dosyası çok büyük (en çok 1024 kB): label.prn");
    }
    EXPECT_EQ(msg, "");
    EXPECT_EQ(readFile("Barkod.Txt"), "<missing>");
    EXPECT_EQ(readFile("PORT.OUT"), "<missing>");
}

// Stops after the label file row and the article lookup, four statements in all.
TEST_P(Label, ArticleNotFound) {
    const quint64 before = statements();
    EXPECT_EQ(print(12.5, "NO-SUCH-CODE"), "NO-SUCH-CODE Barkodlu Ürün Bulunamadı.!");
    EXPECT_EQ(statements() - before, 4u) << "neither the setting nor the promotion is read";
    EXPECT_EQ(readFile("Barkod.Txt"), "<missing>");
}

// A price of zero or less, or NaN, is refused unless the setting parses to a non-zero number. A
// missing row, "", "abc" and " 0" count as zero; "-1" and hex "$A" allow even a price of -5. A
// positive price always prints. A refusal stops after six statements, before the promotion.
TEST_P(Label, ZeroPriceRuleTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* setting; // nullptr: no row
        double fiyat;
        bool printed;
    } cases[] = {
        {nullptr, 0, false}, {"", 0, false},   {"0", 0, false},   {"abc", 0, false},
        {" 0", 0, false},    {"0", -1, false}, {"0", nan, false}, {"1", 0, true},
        {"-1", 0, true},     {"$A", -5, true}, {"0", 0.01, true}, {nullptr, 12.5, true},
        {"abc", 12.5, true},
    };
    // The refusal names the article by its name in the database.
    const QString refused = name + " İSİMLİ STOĞA AİT FİYAT SIFIR OLDUĞUNDAN ETİKET BASILAMADI.!";
    for (const auto& c : cases) {
        setSetting(c.setting);
        const quint64 before = statements();
        const QString msg = print(c.fiyat);
        const std::string row =
            std::string(c.setting ? c.setting : "<none>") + " / " + std::to_string(c.fiyat);
        EXPECT_EQ(msg, c.printed ? QString() : refused) << row;
        EXPECT_EQ(readFile("Barkod.Txt") != "<missing>", c.printed) << row;
        if (!c.printed)
            EXPECT_EQ(statements() - before, 6u) << row << ": no promotion call";
    }
}

// With the settings procedure gone, even a positive price throws DbError. This shows the setting
// is read before the price is checked.
TEST_P(Label, SettingIsReadForAPositivePriceToo) {
    exec({"DELETE FROM SYS_PROCEDURES WHERE NAME = 'SP_SETTINGS_LIST'"},
         {"DROP FUNCTION sp_settings_list"});
    QString msg = "old text";
    EXPECT_THROW(PrintBarcodeLabel(code, 1, 1, 1, 12.5, 0, -1, msg), db::DbError);
    EXPECT_EQ(msg, "");
    EXPECT_EQ(readFile("Barkod.Txt"), "<missing>");
}

// Only the file name's extension decides. ".fr3" in any case takes the report path and writes no
// Barkod.Txt. A ".fr3" folder in the path, ".fr3.bak" and ".fr3x" take the command path, whose one
// field gives the code and CR LF.
TEST_P(Label, ExtensionChoosesThePathTable) {
    QDir(folder.path()).mkpath("sub.fr3");
    QDir(folder.path()).mkpath("sub.d");
    const struct {
        const char* file;
        bool report;
    } cases[] = {
        {"label.fr3", true},       {"label.FR3", true},      {"Label.fR3", true},
        {"sub.d/label.Fr3", true}, {"label.fr3.bak", false}, {"label", false},
        {"sub.fr3/label", false},  {"sub.d/label", false},   {"label.fr3x", false},
    };
    // Report labels go nowhere here: no printer, and pages to a PDF in the folder.
    print::setPrinterListOverride(QStringList());
    report::setPrintTargetOverride(report::pdfFileTarget(path("label.pdf")));
    for (const auto& c : cases) {
        writeFile(c.file, c.report ? "<TfrxReport><TfrxReportPage Name=\"Page1\"/></TfrxReport>"
                                   : "[STOKKODU]");
        setLabelFile(1, 1, c.file);
        EXPECT_EQ(print(), "") << c.file;
        EXPECT_EQ(readFile("Barkod.Txt"), c.report ? "<missing>" : (code + "\r\n").toLatin1())
            << c.file;
    }
    // Both overrides are undone so that later tests see the real printers and targets.
    report::setPrintTargetOverride(nullptr);
    print::clearPrinterListOverride();
}

// Barkod.Txt is written before sending, so it exists even though the LPT9 port fails.
TEST_P(Label, SendingFailure) {
    setIni("BARKODPORT", "LPT9");
    EXPECT_EQ(print(), "Barkod Dosyası Barkod Portuna Gönderilemedi.!");
    EXPECT_NE(readFile("Barkod.Txt"), "<missing>");
}

// A folder named Barkod.Txt makes the write fail. PrintError reaches the caller, the message is
// left empty, and the port gets nothing.
TEST_P(Label, OutputErrorReachesTheCallerWithAnEmptyMessage) {
    QDir(folder.path()).mkdir("Barkod.Txt");
    QString msg = "old text";
    EXPECT_THROW(PrintBarcodeLabel(code, 1, 1, 1, 12.5, 0, -1, msg), PrintError);
    EXPECT_EQ(msg, "");
    EXPECT_EQ(readFile("PORT.OUT"), "<missing>");
}

TEST_P(Label, GetSettingValue) {
    setSetting("7");
    EXPECT_EQ(GetSettingValue("ISSIFIRFIYATETIKET"), "7");
    // An unknown name reads as an empty string, not an error.
    EXPECT_EQ(GetSettingValue("NO_SUCH_SETTING"), "");
}

} // namespace
