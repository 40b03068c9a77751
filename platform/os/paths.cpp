#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace os {
namespace {
QString& overrideDir() {
    static QString dir;
    return dir;
}
} // namespace

QString executableDir() {
    QString dir = overrideDir();
    if (dir.isEmpty()) {
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
        if (dir.isEmpty())
            dir = QCoreApplication::applicationDirPath();
    }
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void setExecutableDirOverride(const QString& dir) {
    overrideDir() = dir;
}

} // namespace os
