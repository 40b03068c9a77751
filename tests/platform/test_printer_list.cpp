// The printer list as CUPS gives it: a scheduler that cannot be reached is told apart from one
// that answers with no queues.
#include "platform/print/printer_list.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// CUPS asked at this server (as CUPS_SERVER says it) from now on.
void useServer(const QString& server) {
    // Setting the variable alone is not enough: a null server makes CUPS drop the server it chose
    // before and pick it again from the environment, so the new CUPS_SERVER takes effect in this
    // process.
    qputenv("CUPS_SERVER", server.toUtf8());
    cupsSetServer(nullptr);
}

// A port of 127.0.0.1 that was free a moment ago; nothing listens there.
int closedPort() {
    // Binding to port 0 lets the kernel pick a free loopback port, and getsockname reads it back.
    // The socket is closed without listen(), so connections there are refused. If socket, bind or
    // getsockname fails, 0 comes back, which the caller rejects.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

// Each test starts and ends with no printer-list override, and CUPS reads its client settings from
// an empty temporary directory.
class PrinterListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A test that sets an override is not allowed to decide what a later test reads from CUPS.
        print::clearPrinterListOverride();
        // No client.conf or lpoptions of the machine.
        qputenv("CUPS_SERVERROOT", QFile::encodeName(dir.path()));
        qputenv("HOME", QFile::encodeName(dir.path()));
    }
    void TearDown() override {
        print::clearPrinterListOverride();
        // Later tests in the same process then go back to the default server.
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }
    // Removed with the fixture. It also holds the missing socket path and the scheduler's
    // configuration files.
    QTemporaryDir dir;
};

} // namespace

// A refused connection has to give read == false, not an empty list that counts as read. This is
// checked both for a domain socket path that does not exist and for a TCP port with no listener.
TEST_F(PrinterListTest, ASchedulerThatCannotBeReachedIsNoListAtAll) {
    const int port = closedPort();
    ASSERT_NE(port, 0);
    for (const QString& server :
         {dir.filePath("no-cups.sock"), "127.0.0.1:" + QString::number(port)}) {
        SCOPED_TRACE(server.toStdString());
        useServer(server);
        const print::PrinterList list = print::readInstalledPrinters();
        EXPECT_FALSE(list.read);
        EXPECT_TRUE(list.names.isEmpty());
    }
}

// A real scheduler with no queues must answer read == true with no names. The helper script exits
// with 3 when it cannot set one up here; it gives the reason on stderr and the chosen port on
// stdout.
TEST_F(PrinterListTest, ASchedulerWithNoQueuesAnswersAnEmptyList) {
    const QString src = PILVONEX_SOURCE_DIR;
    QProcess prepare;
    prepare.start("bash", {src + "/tests/e2e/private_cups.sh", "prepare", dir.path()});
    ASSERT_TRUE(prepare.waitForFinished(60000));
    if (prepare.exitCode() == 3)
        GTEST_SKIP() << prepare.readAllStandardError().trimmed().toStdString();
    ASSERT_EQ(prepare.exitCode(), 0) << prepare.readAllStandardError().toStdString();
    const QString port = QString::fromUtf8(prepare.readAllStandardOutput()).trimmed();

    QProcess cupsd;
    cupsd.setProcessChannelMode(QProcess::MergedChannels);
    cupsd.start("cupsd",
                {"-f", "-c", dir.filePath("cupsd.conf"), "-s", dir.filePath("cups-files.conf")});
    ASSERT_TRUE(cupsd.waitForStarted());
    useServer("127.0.0.1:" + port);
    print::PrinterList list;
    // Up to 300 tries, 100 ms apart (about 30 s), while cupsd starts listening.
    for (int i = 0; i < 300 && !list.read; ++i) { // until the scheduler listens
        list = print::readInstalledPrinters();
        if (!list.read)
            QThread::msleep(100);
    }
    // The scheduler is stopped before the checks, so it is gone even when they fail. Its merged
    // output is shown if no read succeeded.
    cupsd.terminate();
    cupsd.waitForFinished(10000);
    EXPECT_TRUE(list.read) << cupsd.readAll().toStdString();
    EXPECT_TRUE(list.names.isEmpty());
}

// Once the list is unreadable, the names and the default printer are empty. An empty override
// still counts as read, and names keep the given order and letter case ("B" before "a").
TEST_F(PrinterListTest, TheSeamSaysUnreadableUntilTheNextOverride) {
    print::setPrinterListUnreadable();
    EXPECT_FALSE(print::readInstalledPrinters().read);
    EXPECT_TRUE(print::installedPrinterNames().isEmpty());
    EXPECT_TRUE(print::defaultPrinterName().isEmpty());
    print::setPrinterListOverride(QStringList());
    EXPECT_TRUE(print::readInstalledPrinters().read);
    print::setPrinterListOverride(QStringList{"B", "a"});
    EXPECT_EQ(print::readInstalledPrinters().names, (QStringList{"B", "a"}));
    EXPECT_TRUE(print::readInstalledPrinters().read);
}
