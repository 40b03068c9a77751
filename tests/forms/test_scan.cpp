/*
 * Drives the main window's barcode scan through real keystrokes and checks what each Enter leads
 * to: which fields fill in, which message box appears and where, and what bytes reach the port
 * file. The ScanRoad fixture runs a real start-up against each database backend in a temporary
 * folder that holds the demo templates. The port is a file there, so a printed label can be read
 * back. scan() types into the barcode box and presses Enter, port() reads the file, and
 * expectRoadEnded() checks the state that every finished scan leaves. Each test changes data or
 * settings, scans, then compares.
 */
#include "tests/forms/main_window_fixture.h"
#include "tests/support/both_backends.h"
#include "tests/support/recording_launcher.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The main window after a real start-up, with the demo templates in the current folder and
// printer-command labels copied to a port file; on both backends.
class ScanRoad : public OnBothBackends<MainWindowTest> {
  protected:
    void SetUp() override {
        // OnBothBackends may skip a backend; returning here keeps the rest of the set-up from
        // running without a database.
        OnBothBackends::SetUp();
        if (IsSkipped())
            return;
        // The working folder is saved so TearDown can put it back; the window must start from the
        // folder that holds the copied templates.
        oldCwd = QDir::currentPath();
        folder.copyDemoTemplates();
        QDir::setCurrent(folder.path());
        // The port points at port.bin in the test folder, so port() can read what a print sent.
        start({"BARKODPORT=" + folder.path("port.bin"), "PORTSENDTYPE=0"});
        createWindow();
        ctl.cbxBarkodEtiketTipi->setCurrentIndex(2); // "Barkod Etiketi": ZPL template
        frm->show();
        // Key clicks only reach the barcode box when the window is active, and expectRoadEnded
        // checks the focus widget, so the window must be active first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    }
    void TearDown() override {
        QDir::setCurrent(oldCwd);
        MainWindowTest::TearDown();
    }

    void scan(const QString& code, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        ctl.edtBarkod->setFocus();
        // Selecting all first makes the typed code replace whatever the last scan left, instead of
        // being appended to it.
        ctl.edtBarkod->selectAll();
        QTest::keyClicks(ctl.edtBarkod, code);
        // Modifiers are passed through so a test can press Shift+Enter or Ctrl+Enter as well.
        QTest::keyClick(ctl.edtBarkod, Qt::Key_Return, mods);
    }

    QByteArray port() {
        QFile f(folder.path("port.bin"));
        // A missing port file reads as empty, which is how tests tell that nothing was printed.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every finished scan, found or not, clears the identifier and leaves focus in the barcode box
    // with all its text selected, ready to be overwritten by the next scan.
    void expectRoadEnded() {
        EXPECT_EQ(ctl.edtStokID->text(), "");
        EXPECT_EQ(QApplication::focusWidget(), ctl.edtBarkod);
        EXPECT_EQ(ctl.edtBarkod->selectedText(), ctl.edtBarkod->text());
    }

    // Message boxes are expected at x 1 and a quarter of the frame height; for a frame 600 high
    // that is (1, 150).
    QPoint boxPlace() const { return QPoint(1, frm->frameGeometry().height() / 4); }

    QString oldCwd;
};
// Each test runs once per backend in allDbBackends, named by dbBackendName.
INSTANTIATE_TEST_SUITE_P(Backends, ScanRoad, allDbBackends(), dbBackendName);

TEST_P(ScanRoad, EmptyOrBlankEnterDoesNothing) {
    // An unchanged statement count on the main connection shows that blank input never reached the
    // database.
    const quint64 before = dmdPrj->ConnMain.statementCount();
    // Both an empty box and one holding only spaces are tried.
    for (const char* code : {"", "   "}) {
        ctl.edtBarkod->clear();
        scan(code);
    }
    EXPECT_EQ(dmdPrj->ConnMain.statementCount(), before);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(port().isEmpty());
}

TEST_P(ScanRoad, CodeNotFound) {
    // A prefilled name shows that a miss leaves the fields from the earlier scan as they were.
    ctl.edtStokAdi->setText("önceki");
    scan("YOK-123");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Ürün Bulunamadı.!");
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Information);
    EXPECT_EQ(*messages.shown[0].topLeft, boxPlace());
    // On a miss the typed code stays in the box; on a hit it is replaced by the stock code.
    EXPECT_EQ(ctl.edtBarkod->text(), "YOK-123");
    EXPECT_EQ(ctl.edtStokAdi->text(), "önceki");
    expectRoadEnded();
    EXPECT_TRUE(port().isEmpty());
}

TEST_P(ScanRoad, FoundArticlePrintsOneLabel) {
    scan("8690001010010");
    EXPECT_TRUE(messages.shown.empty());
    // Scanned by its barcode, the article's stock code takes the barcode's place in the box.
    EXPECT_EQ(ctl.edtBarkod->text(), "ST00001");
    EXPECT_EQ(ctl.edtStokAdi->text(), "Çaykur Rize Çayı 1000 g");
    EXPECT_EQ(ctl.edtSatisFiyat->text(), "205");
    EXPECT_EQ(ctl.edtBarkodTipID->text(), "1");
    const QByteArray label = port();
    // The label carries the name without the Turkish letters shown on screen, and the price with a
    // comma and two decimals.
    EXPECT_TRUE(label.contains("Caykur Rize Cayi")) << label.constData();
    EXPECT_TRUE(label.contains("205,00")) << label.constData();
    EXPECT_TRUE(label.contains("^FD869000101001^FS")) << label.constData(); // 12 digits for ^BE
    EXPECT_TRUE(label.endsWith("\r\n"));
    expectRoadEnded();
}

TEST_P(ScanRoad, EveryEnterActsWithAnyModifierAndTheSameArticlePrintsAgain) {
    // The settings written next send labels through the launcher, which records each call instead
    // of the port file.
    RecordingLauncher launcher;
    folder.writeIni(
        {"[DB]", "CONNSTR=" + folder.connectionString(), "PORTSENDTYPE=1", "BARKODPORT=ETIKET"});
    scan("ST00001");
    scan("ST00001", Qt::ShiftModifier);
    scan("ST00001", Qt::ControlModifier);
    // Three scans of the same code give three calls, so neither a modifier nor a repeated article
    // suppresses printing.
    EXPECT_EQ(launcher.calls.size(), 3u);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_P(ScanRoad, PriceShownWithTheFormatAndPassedWithTwoDecimals) {
    const struct {
        const char* fiyat;
        const char* shown;
        const char* printed;
    } cases[] = {
        {"1234.5", "1.234,5", "1.234,50"},
        {"10", "10", "10,00"},
        {"7.456", "7,46", "7,46"},
    };
    // The price is shown in the display format, so 1234.5 becomes 1.234,5 and 7.456 becomes 7,46.
    // The label always has two decimals, so 10 prints as 10,00.
    for (const auto& c : cases) {
        // The price of stock 1 in depot 2 is changed in the database before each scan.
        folder.execSql({QString("UPDATE STOK_DEPO SET FIYAT = %1 WHERE STOKID = 1 AND DEPOID = 2")
                            .arg(c.fiyat)});
        scan("ST00001");
        EXPECT_EQ(ctl.edtSatisFiyat->text(), c.shown) << c.fiyat;
        EXPECT_TRUE(port().contains(c.printed)) << c.fiyat << port().constData();
    }
}

TEST_P(ScanRoad, BarcodeTypeThatIsNoNumberGivesTypeZero) {
    if (GetParam() != DbBackend::SQLite)
        GTEST_SKIP() << "only SQLite stores text in an integer column";
    folder.execSql({"UPDATE STOK_MAIN SET BARKODTIPID = 'abc' WHERE ID = 1"});
    scan("ST00001");
    // The stored text is shown as it is, yet no printer-command file matches it, and the message
    // names the scanned code.
    EXPECT_EQ(ctl.edtBarkodTipID->text(), "abc");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "ST00001 Kodlu Barkoda Ait Barkod Dosyası Bulunamadı.!");
    EXPECT_EQ(*messages.shown[0].topLeft, boxPlace());
    expectRoadEnded();
}

TEST_P(ScanRoad, NoLabelTypeStopsTheRoadAndClearsTheIdentifier) {
    // Index -1 leaves no label type chosen.
    ctl.cbxBarkodEtiketTipi->setCurrentIndex(-1);
    scan("ST00001");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    EXPECT_TRUE(messages.shown[0].text.contains("(-1)"));
    EXPECT_EQ(ctl.edtStokAdi->text(), "Çaykur Rize Çayı 1000 g");
    EXPECT_EQ(ctl.edtStokID->text(), ""); // so that the next scan of it prints
    // With the template chosen again, the same code must print with no new message.
    ctl.cbxBarkodEtiketTipi->setCurrentIndex(2);
    scan("ST00001");
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_FALSE(port().isEmpty());
}

TEST_P(ScanRoad, FailureTextFromLabelPrintingIsShownAndTheRoadEnds) {
    scan("2700001012344"); // a weighed article: no printer-command file for its type
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.endsWith(" Kodlu Barkoda Ait Barkod Dosyası Bulunamadı.!"));
    EXPECT_EQ(*messages.shown[0].topLeft, boxPlace());
    expectRoadEnded();
    EXPECT_TRUE(port().isEmpty());
}

} // namespace
