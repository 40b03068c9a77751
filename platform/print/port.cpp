#include "platform/print/port.h"

#include "platform/os/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace print {
namespace {

// The number after a fixed prefix, when the rest of the name is exactly `digits` digits.
int portNumber(QStringView name, QLatin1StringView prefix, qsizetype digits) {
    if (name.size() != prefix.size() + digits || !name.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    int n = 0;
    for (const QChar c : name.mid(prefix.size())) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// A path under /dev names a device, never a file to create.
bool isDevicePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(QLatin1String("/dev/"));
}

} // namespace

QString portDevicePath(const QString& portName) {
    QStringView name = portName;
    if (name.endsWith(u':'))
        name.chop(1);
    if (name.compare(QLatin1String("PRN"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("/dev/lp0");
    if (const int n = portNumber(name, QLatin1StringView("LPT"), 1); n >= 1)
        return QStringLiteral("/dev/lp%1").arg(n - 1);
    if (const int n = portNumber(name, QLatin1StringView("COM"), 1); n >= 1)
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (const int n = portNumber(name, QLatin1StringView("USB"), 3); n >= 1)
        return QStringLiteral("/dev/usb/lp%1").arg(n - 1);
    return {};
}

bool sendFileToPort(const QString& filePath, const QString& portName) {
    if (portName.isEmpty())
        return false;

    // Read whole first, so that a port naming the file itself does not truncate it.
    QFile source(filePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return false;
    source.close();

    const QString device = portDevicePath(portName);
    const QString target = device.isEmpty() ? portName : device;
    // A device is never created: a missing one is a failure, not a new file in /dev.
    const bool toDevice = isDevicePath(target);
    // Not blocking in the open: a pipe without a reader or a serial line without carrier
    // fails or opens at once; the writes then block as usual.
    const int flags =
        O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (toDevice ? 0 : O_CREAT | O_TRUNC);
    const int fd = ::open(QFile::encodeName(target).constData(), flags, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool usable = ::fstat(fd, &st) == 0 && !(toDevice && S_ISREG(st.st_mode)) &&
                        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    const bool written = usable && writeAll(fd, data);
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

void startPrintCommand(const QString& filePath, const QString& portName) {
    QStringList args;
    if (!portName.isEmpty())
        args << QStringLiteral("-d") << portName;
    args << QStringLiteral("-o") << QStringLiteral("raw") << filePath;
    os::processLauncher().startDetached(QStringLiteral("lp"), args, QString());
}

} // namespace print
