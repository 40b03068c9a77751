/*
 * Tests two things: how print::portDevicePath turns port names into device paths, and how
 * print::sendFileToPort copies a label file's bytes to a device, a named pipe or a plain file. The
 * PortSend fixture switches the current folder to a temporary folder and writes a label there, so
 * that a relative target such as PORT.OUT lands inside it. TearDown switches back. The pipe tests
 * use FifoReader as the reading end and compare what it took with the label.
 */
#include "platform/print/port.h"
#include "tests/support/fifo_reader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Port number N maps to device N-1; for example usb012 gives /dev/usb/lp11. Names match in any
// case and take at most one trailing colon. Zero, 10, a bare prefix, a two-digit USB number and a
// leading space all give an empty path.
TEST(PortDevicePath, WindowsPortNamesTable) {
    const struct {
        const char* port;
        const char* device;
    } cases[] = {
        {"LPT1", "/dev/lp0"},
        {"lpt9", "/dev/lp8"},
        {"PRN", "/dev/lp0"},
        {"prn", "/dev/lp0"},
        {"COM1", "/dev/ttyS0"},
        {"Com9", "/dev/ttyS8"},
        {"USB001", "/dev/usb/lp0"},
        {"usb012", "/dev/usb/lp11"},
        {"LPT0", ""},
        {"LPT10", ""},
        {"COM", ""},
        {"USB000", ""},
        {"USB1", ""},
        {"LPT1:", "/dev/lp0"},
        {"prn:", "/dev/lp0"},
        {"COM2:", "/dev/ttyS1"},
        {"USB001:", "/dev/usb/lp0"},
        {"LPT1::", ""},
        {":", ""},
        {"port.out:", ""},
        {" LPT1", ""},
        {"port.out", ""},
        {"", ""},
    };
    // Each failure prints the port so the failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(print::portDevicePath(QString::fromUtf8(c.port)), QString::fromUtf8(c.device))
            << c.port;
}

class PortSend : public ::testing::Test {
  protected:
    // The current folder is changed before anything else, and the old one is kept so TearDown can
    // restore it for the tests that follow.
    void SetUp() override {
        oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        writeLabel(data);
    }
    // Truncate lets a test replace the label written in SetUp with a larger one.
    void writeLabel(const QByteArray& bytes) {
        QFile f(dir.filePath("Barkod.Txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void TearDown() override { QDir::setCurrent(oldCwd); }
    QByteArray read(const QString& name) {
        QFile f(dir.filePath(name));
        // The "<missing>" marker keeps a file that is absent from comparing equal to an empty
        // result.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    QString oldCwd;
    const QByteArray data{"^XA\r\n^FDabc^FS\r\n^XZ\r\n"};
};

// The old file holds 200 bytes and the label only 21, so the result equals the label only if the
// target is truncated rather than overwritten in place.
TEST_F(PortSend, OtherNamesAreFilesRelativeToTheCurrentFolderAndReplaced) {
    QFile old(dir.filePath("PORT.OUT"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(200, 'x'));
    old.close();
    EXPECT_TRUE(print::sendFileToPort(dir.filePath("Barkod.Txt"), "PORT.OUT"));
    EXPECT_EQ(read("PORT.OUT"), data);
}

// Source and target are the same file, so the send must not empty the target before it has read
// the source.
TEST_F(PortSend, TheFileItselfKeepsItsBytes) {
    EXPECT_TRUE(print::sendFileToPort(dir.filePath("Barkod.Txt"), "Barkod.Txt"));
    EXPECT_EQ(read("Barkod.Txt"), data);
}

TEST_F(PortSend, FailsWithoutATarget) {
    const QString src = dir.filePath("Barkod.Txt");
    ASSERT_FALSE(QFile::exists("/dev/lp8"));
    EXPECT_FALSE(print::sendFileToPort(src, "LPT9")); // missing device, never created
    EXPECT_FALSE(print::sendFileToPort(src, "LPT9:"));
    EXPECT_FALSE(QFile::exists("/dev/lp8"));
    // Any name under /dev is a device, however it is written.
    for (const char* port :
         {"/dev/pilvonex-lp7", "/dev/../dev/pilvonex-lp7", "/dev//pilvonex-lp7"}) {
        EXPECT_FALSE(print::sendFileToPort(src, port)) << port;
        EXPECT_FALSE(QFile::exists("/dev/pilvonex-lp7")) << port;
    }
    EXPECT_FALSE(print::sendFileToPort(src, "usb999"));
    EXPECT_FALSE(print::sendFileToPort(src, ""));
    QDir(dir.path()).mkdir("folder");
    EXPECT_FALSE(print::sendFileToPort(src, "folder"));
    EXPECT_FALSE(print::sendFileToPort(src, "missing/PORT.OUT"));
    EXPECT_FALSE(print::sendFileToPort(dir.filePath("nothing.txt"), "PORT.OUT"));
    // None of the failed sends above has created the file.
    EXPECT_FALSE(QFile::exists(dir.filePath("PORT.OUT")));
}

// /dev/full opens but every write fails, so this checks that a failed write is reported.
TEST(PortSendDevice, ShortWriteFails) {
    QTemporaryDir dir;
    QFile f(dir.filePath("Barkod.Txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_FALSE(print::sendFileToPort(f.fileName(), "/dev/full"));
}

TEST_F(PortSend, DeviceNamesAreOpenedAsTheyAre) {
    // A device that takes the bytes.
    EXPECT_TRUE(print::sendFileToPort(dir.filePath("Barkod.Txt"), "/dev/null"));
    // A plain file under /dev is no device: refused and left as it is.
    if (!QFileInfo("/dev/shm").isDir())
        GTEST_SKIP() << "no /dev/shm";
    // A folder under /dev/shm gives a plain file whose path still starts with /dev.
    QTemporaryDir shm("/dev/shm/pilvonex-XXXXXX");
    ASSERT_TRUE(shm.isValid());
    QFile plain(shm.filePath("lp0"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("old");
    plain.close();
    EXPECT_FALSE(print::sendFileToPort(dir.filePath("Barkod.Txt"), plain.fileName()));
    EXPECT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_EQ(plain.readAll(), "old");
}

TEST_F(PortSend, APipeWithoutReaderFailsAtOnce) {
    const QString fifo = dir.filePath("port.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A pipe that no one reads must give false, not block.
    EXPECT_FALSE(print::sendFileToPort(dir.filePath("Barkod.Txt"), fifo));
}

TEST_F(PortSend, APortThatKeepsTakingDataIsWaitedForHoweverLongItTakes) {
    const QByteArray label = labelLargerThanAPipe();
    writeLabel(label);
    FifoReader reader(dir.filePath("port.fifo"), FifoReader::Kind::TakesAChunkNowAndThen);
    ASSERT_TRUE(reader.ready());
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(print::sendFileToPort(dir.filePath("Barkod.Txt"), dir.filePath("port.fifo")));
    // The reader takes only a chunk now and then, so the send runs past five seconds and must
    // still finish.
    EXPECT_GT(t.elapsed(), 5000); // longer than a port may stand still
    EXPECT_TRUE(reader.taken() == label);
}

TEST_F(PortSend, AReaderThatGoesAwayFailsTheSendAndNotTheProgram) {
    writeLabel(labelLargerThanAPipe());
    FifoReader reader(dir.filePath("port.fifo"), FifoReader::Kind::GoesAwayAfterOneByte);
    ASSERT_TRUE(reader.ready());
    EXPECT_FALSE(print::sendFileToPort(dir.filePath("Barkod.Txt"), dir.filePath("port.fifo")));
    // The reader took only the first byte before it went away.
    EXPECT_EQ(reader.taken(), "^");
}

} // namespace
