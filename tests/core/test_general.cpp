/*
 * Tests general helpers. StrToIntDef is checked for its parsing rules and TrimText for what it
 * removes. Also covered are the record constructors, the data module's timeouts, and the settings
 * file Ayarlar.ini, read and written in an executable folder overridden to a temporary directory.
 * RestartApplication is tested by starting the RESTART_PROBE program and reading the lines its two
 * runs write.
 */
#include "core/dmMain.h"
#include "core/untGeneral.h"
#include "platform/ini/ini_file.h"
#include "platform/os/paths.h"
#include "tests/support/program_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Leading blanks are accepted but trailing ones are not. Hex is marked by "$", "0x" or "x", and a
// leading zero stays decimal ("010" gives 10). Values must fit in 32 bits: "$FFFFFFFF" gives the
// default rather than wrapping, and tabs at either end give the default too.
TEST(WholeNumber, Table) {
    const struct {
        const char* text;
        int expected; // default -99
    } cases[] = {
        {"12", 12},
        {"+5", 5},
        {"-7", -7},
        {" 12", 12},
        {"   -3", -3},
        {"12 ", -99},
        {"", -99},
        {" ", -99},
        {"$1A", 26},
        {"0x1A", 26},
        {"x1a", 26},
        {"0X1a", 26},
        {"-$10", -16},
        {"010", 10},
        {"1.234", -99},
        {"1,5", -99},
        {"abc", -99},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", -99},
        {"$FFFFFFFF", -99},
        {"$", -99},
        {"0x", -99},
        {"+-1", -99},
        {"\t5", -99},
        {"5\t", -99},
        {"1e3", -99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), -99), c.expected) << '"' << c.text << '"';
}

TEST(Trim, RemovesControlCharactersAndBlanksAtBothEnds) {
    // Control characters and blanks go at both ends, while the non-breaking space U+00A0 is kept.
    EXPECT_EQ(TrimText(QString::fromUtf8("\t \x01 a b \r\n\x1f")), "a b");
    EXPECT_EQ(TrimText(QString::fromUtf8("\xc2\xa0x\xc2\xa0")),
              QString::fromUtf8("\xc2\xa0x\xc2\xa0"));
    EXPECT_EQ(TrimText(u""), "");
}

TEST(Records, ConstructorsStoreTheirArguments) {
    const TDepo d(7, 2, 3, "A", "B");
    EXPECT_EQ(d.DepoID(), 7);
    EXPECT_EQ(d.SubeID(), 2);
    EXPECT_EQ(d.MasrafMerkeziID(), 3);
    EXPECT_EQ(d.DepoCode(), "A");
    EXPECT_EQ(d.DepoAdi(), "B");
    const TUser u(5, "U1", "Name");
    EXPECT_EQ(u.UserID(), 5);
    EXPECT_EQ(u.UserCode(), "U1");
    EXPECT_EQ(u.UserName(), "Name");
    EXPECT_EQ(TID("42").ID(), "42");
}

TEST(DataModule, CreateSetsTimeoutAndDestroyClosesQuietly) {
    auto* dm = new TdmdPrj();
    EXPECT_EQ(dm->QryGenel.commandTimeout(), 60000);
    EXPECT_EQ(dm->spDo.commandTimeout(), 30);
    EXPECT_EQ(dm->ConnMain.connectionTimeout(), 15);
    EXPECT_FALSE(dm->ConnMain.isConnected());
    delete dm; // not connected: nothing happens
}

// ReadIniValue leaves its argument unchanged when there is no file, so "" and "keep" both survive.
// A write creates the file with CRLF endings, and section and key lookups ignore case.
TEST(SettingsFile, ReadsAndWritesBesideTheExecutable) {
    QTemporaryDir dir;
    os::setExecutableDirOverride(dir.path());
    QString v;
    ReadIniValue("DB", "CONNSTR", v);
    EXPECT_EQ(v, ""); // no file
    v = "keep";
    ReadIniValue("DB", "CONNSTR", v);
    EXPECT_EQ(v, "keep");
    WriteIniValue("DB", "USERID", "5");
    EXPECT_EQ(IniFilePath(), dir.filePath("Ayarlar.ini"));
    QFile f(IniFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "[DB]\r\nUSERID=5\r\n");
    v.clear();
    ReadIniValue("db", "userid", v);
    EXPECT_EQ(v, "5");
    // The override is reset so later tests use the real executable folder again.
    os::setExecutableDirOverride(QString());
}

TEST(SettingsFile, RefusedWriteNamesTheFullPath) {
    os::setExecutableDirOverride("/nonexistent-folder/sub");
    try {
        WriteIniValue("DB", "USERID", "5");
        FAIL();
    } catch (const ini::IniFileError& e) {
        // The error text names the full path of the file that could not be written.
        EXPECT_STREQ(e.what(), "/nonexistent-folder/sub/Ayarlar.ini Dosyasına Yazılamadı.!");
    }
    os::setExecutableDirOverride(QString());
}

// The lines that the restarted probe wrote: "first", its folder, its command line, its file.
QStringList probeLines(const QString& out) {
    // Polls every 50 ms for up to 20 s, because the restarted probe writes only after the first
    // run has exited. On timeout it returns what it has, and the callers' size assertion reports
    // that.
    QElapsedTimer t;
    t.start();
    QStringList lines;
    while (t.elapsed() < 20000) {
        QFile f(out);
        if (f.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        if (lines.size() >= 4)
            break;
        QThread::msleep(50);
    }
    return lines;
}

TEST(Restart, SameCommandLineFromTheExecutablesFolderAndExitCodeOne) {
    QTemporaryDir work;
    const QString out = work.filePath("probe.txt");
    const QString probe = QStringLiteral(RESTART_PROBE);
    QProcess p;
    p.setWorkingDirectory(work.path()); // another working folder
    p.start(probe, {out, "arg with blanks", "x=y;z"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // The first run ends with exit code 1 once it has started its successor.
    EXPECT_EQ(p.exitCode(), 1);

    const QStringList lines = probeLines(out);
    ASSERT_EQ(lines.size(), 4);
    // The successor runs in the probe's own folder, not in the working folder set above.
    EXPECT_EQ(lines[1], QFileInfo(probe).canonicalPath());
    // Each argument arrives whole, blanks and ';' included; the probe joins them with "|".
    EXPECT_EQ(lines[2], probe + "|" + out + "|arg with blanks|x=y;z|");
    EXPECT_EQ(lines[3], QFileInfo(probe).canonicalFilePath());
}

TEST(Restart, ProgramFileReplacedWhileRunningSavesAndRestartsInItsFolder) {
    QTemporaryDir tmp;
    // The path is canonicalised so it compares equal to the paths the probe reports, which resolve
    // links.
    const QString dir = QFileInfo(tmp.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(dir).mkdir("program") && QDir(dir).mkdir("work"));
    const QString program = dir + "/program/pilvonex";
    ASSERT_TRUE(QFile::copy(QStringLiteral(RESTART_PROBE), program));
    const QString out = dir + "/work/probe.txt";
    const QString go = dir + "/work/go";

    QProcess p;
    p.setWorkingDirectory(dir + "/work");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PROBE_WAIT_FOR", go);
    p.setProcessEnvironment(env);
    p.start(program, {out});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    // The output file appears once the first run has written "first" and begun waiting for the go
    // file.
    while (!QFile::exists(out) && t.elapsed() < 20000)
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(out));

    // An upgrade: a new program file takes the old one's name while it runs.
    ASSERT_TRUE(QFile::copy(QStringLiteral(RESTART_PROBE), program + ".new"));
    // Renaming over the running program's name swaps in a new file while the old process keeps
    // running.
    ASSERT_EQ(::rename(QFile::encodeName(program + ".new").constData(),
                       QFile::encodeName(program).constData()),
              0);
    // Creating the go file ends the first run's wait, so it saves the setting and restarts.
    QFile(go).open(QIODevice::WriteOnly);

    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 1);
    const QStringList lines = probeLines(out);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], dir + "/program");
    EXPECT_EQ(lines[2], program + "|" + out + "|");
    // The successor's /proc/self/exe names the program path, so it was started from the name now
    // holding the new file.
    EXPECT_EQ(lines[3], program) << "the new program file was started";

    QFile ini(dir + "/program/Ayarlar.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The setting lands in the program folder under [DB], and none is written in the working
    // folder.
    EXPECT_EQ(ini.readAll(), "[DB]\r\nBARKODPORT=LPT1\r\n");
    EXPECT_FALSE(QFile::exists(dir + "/work/Ayarlar.ini"));
}

} // namespace
