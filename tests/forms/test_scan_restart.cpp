// The database server restarts between two scans in the main window, or stops answering during
// one (the business database on a PostgreSQL server of the test's own, over ODBC as in the
// shops): the program does not crash, shows at most one Turkish error within a bounded wait,
// and the next scan prints its label.
#include "platform/db/odbc_backend.h"
#include "tests/forms/main_window_fixture.h"
#include "tests/support/private_postgres.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <chrono>
#include <thread>

namespace {

class ScanAfterRestart : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        if (!server.start())
            GTEST_SKIP() << "no PostgreSQL server: " << server.error().toStdString();
        ASSERT_TRUE(server.loadDemoDatabase()) << server.error().toStdString();
        oldCwd = QDir::currentPath();
        folder.copyDemoTemplates();
        QDir::setCurrent(folder.path());
        folder.writeIni({"[DB]", "CONNSTR=" + server.connectionString("pilvonex"), "USERID=2",
                         "DEPOID=2", "BARKODPORT=" + folder.path("port.bin"), "PORTSENDTYPE=0"});
        TStartupHooks hooks;
        ASSERT_TRUE(RunStartupSequence(hooks));
        createWindow();
        ctl.cbxBarkodEtiketTipi->setCurrentIndex(2); // "Barkod Etiketi": ZPL template
        frm->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    }
    void TearDown() override {
        if (!oldCwd.isEmpty())
            QDir::setCurrent(oldCwd);
        MainWindowTest::TearDown();
    }

    // True when the scan printed the label.
    bool scan(const QString& code) {
        QFile::remove(folder.path("port.bin"));
        ctl.edtBarkod->setFocus();
        ctl.edtBarkod->selectAll();
        QTest::keyClicks(ctl.edtBarkod, code);
        QTest::keyClick(ctl.edtBarkod, Qt::Key_Return);
        QFile f(folder.path("port.bin"));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("Caykur Rize Cayi");
    }

    PrivatePostgres server;
    QString oldCwd;
};

TEST_F(ScanAfterRestart, NoCrashAtMostOneErrorAndTheNextScanPrints) {
    const struct {
        const char* what;
        bool idleSpell;
        size_t maxErrors;
    } cases[] = {
        {"the operator scans again after a while", true, 0},
        {"the operator scans again at once", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.shown.clear();
        ASSERT_TRUE(scan("ST00001"));
        ASSERT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString();

        server.stop();
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        if (c.idleSpell)
            std::this_thread::sleep_for(std::chrono::milliseconds(db::kIdleProbeMs + 200));

        if (!scan("ST00001")) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
            EXPECT_TRUE(messages.shown[0].text.startsWith("Veri tabanı bağlantısı koptu"))
                << messages.shown[0].text.toStdString();
            EXPECT_EQ(ctl.edtBarkod->text(), "ST00001");
            EXPECT_TRUE(scan("ST00001"));
        }
        EXPECT_LE(messages.shown.size(), c.maxErrors);
        EXPECT_EQ(ctl.edtStokAdi->text(), "Çaykur Rize Çayı 1000 g");
    }
}

// The server process stops (a hung server) between two scans: the next scan ends after the
// command time-out and the grace with the Turkish time-out text, and once the server goes on,
// the scan after it prints.
TEST_F(ScanAfterRestart, ServerThatStopsAnsweringEndsTheScanAfterTheTimeOut) {
    ASSERT_TRUE(scan("ST00001"));
    const QList<qint64> pids = server.clientProcesses("pilvonex");
    ASSERT_EQ(pids.size(), 1);
    dmdPrj->spDo.setCommandTimeout(1);

    StoppedProcess stopped(pids[0]);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(scan("ST00001"));
    EXPECT_GE(t.elapsed(), 1000);
    EXPECT_LT(t.elapsed(), (1 + db::kDriverGraceSec + 3) * 1000);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    EXPECT_EQ(messages.shown[0].text, "Komut zaman aşımına uğradı: SP_STOK_MAIN_FIND_ID;1");
    EXPECT_EQ(ctl.edtBarkod->text(), "ST00001");

    stopped.goOn();
    EXPECT_TRUE(scan("ST00001"));
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(ctl.edtStokAdi->text(), "Çaykur Rize Çayı 1000 g");
}

} // namespace
