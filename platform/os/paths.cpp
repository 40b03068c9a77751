#include "platform/os/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <string_view>
#include <unistd.h>

namespace os {
namespace {

QString& overrideDir() {
    static QString dir;
    return dir;
}

std::string readSelfExe() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    // Once the file is replaced, the link names the old path with this mark after it.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted) && ::access(path.c_str(), F_OK) != 0)
        path.resize(path.size() - kDeleted.size());
    return path;
}

const std::string& startupExecutable() {
    static const std::string path = readSelfExe();
    return path;
}

// Read while the program starts, before anything can replace its file.
[[maybe_unused]] const bool kReadAtStart = !startupExecutable().empty();

} // namespace

QString executablePath() {
    const std::string& path = startupExecutable();
    if (!path.empty())
        return QFile::decodeName(QByteArray::fromStdString(path));
    // Without /proc: what Qt makes of argv[0].
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

QString executableDir() {
    QString dir = overrideDir();
    if (dir.isEmpty())
        dir = QFileInfo(executablePath()).path();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void setExecutableDirOverride(const QString& dir) {
    overrideDir() = dir;
}

} // namespace os
