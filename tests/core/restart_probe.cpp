// Started by the restart tests: the first run restarts itself, the second reports where, as
// which program file and with what command line it runs.
//
// With PROBE_WAIT_FOR set, the first run waits until that file exists (the test replaces the
// program file meanwhile), then saves a setting before it restarts.
#include "core/settings.h"
#include "core/untGeneral.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QFile f(out);
    if (!f.exists()) {
        f.open(QIODevice::WriteOnly);
        f.write("first\n");
        f.close();
        const QString waitFor = qEnvironmentVariable("PROBE_WAIT_FOR");
        if (!waitFor.isEmpty()) {
            for (int i = 0; i < 600 && !QFile::exists(waitFor); ++i)
                QThread::msleep(50);
            settings::write(settings::kBarkodPort, QStringLiteral("LPT1"));
        }
        RestartApplication(true);
    }
    f.open(QIODevice::Append);
    f.write(QDir::currentPath().toUtf8() + "\n");
    for (int i = 0; i < argc; ++i)
        f.write(QByteArray(argv[i]) + "|");
    f.write("\n");
    f.write(QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))) + "\n");
    return 0;
}
