// Started by the restart test: the first run restarts itself, the second reports where and
// with what command line it runs.
#include "core/untGeneral.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QFile f(out);
    if (!f.exists()) {
        f.open(QIODevice::WriteOnly);
        f.write("first\n");
        f.close();
        RestartApplication(true);
    }
    f.open(QIODevice::Append);
    f.write(QDir::currentPath().toUtf8() + "\n");
    for (int i = 0; i < argc; ++i)
        f.write(QByteArray(argv[i]) + "|");
    f.write("\n");
    return 0;
}
