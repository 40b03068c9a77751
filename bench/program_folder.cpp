/*
 * Builds a program folder inside a temporary directory: a copy of the given database, made
 * readable and writable by its owner, every file of the demo templates, and an Ayarlar.ini encoded
 * by os::encodeAnsi. It then points both the executable-folder override and the current folder at
 * that directory.
 */
#include "bench/program_folder.h"

#include "platform/os/ansi_codec.h"
#include "platform/os/paths.h"

#include <QDir>
#include <QFile>

namespace bench {

ProgramFolder::ProgramFolder(const QString& database) {
    QFile::copy(database, dir_.filePath("data.sqlite"));
    QFile::setPermissions(dir_.filePath("data.sqlite"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir(dir_.path()).mkpath("demo");
    const QDir demo(QStringLiteral(PILVONEX_SOURCE_DIR "/demo"));
    for (const QString& n : demo.entryList(QDir::Files))
        QFile::copy(demo.filePath(n), dir_.filePath("demo/" + n));
    QFile ini(dir_.filePath("Ayarlar.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(os::encodeAnsi(
        QStringLiteral("[DB]\r\nCONNSTR=Provider=SQLite;Data Source=data.sqlite\r\nUSERID=2\r\n"
                       "DEPOID=2\r\nBARKODPORT=%1\r\nPORTSENDTYPE=0\r\n[DEPO]\r\n"
                       "MERKEZDEPOID=1\r\n")
            .arg(dir_.filePath("port.prn"))));
    ini.close();
    os::setExecutableDirOverride(dir_.path());
    QDir::setCurrent(dir_.path());
}

} // namespace bench
