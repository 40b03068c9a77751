#include "platform/print/port.h"

#include "platform/os/process.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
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

} // namespace

QString portDevicePath(const QString& portName) {
    if (portName.compare(QLatin1String("PRN"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("/dev/lp0");
    if (const int n = portNumber(portName, QLatin1StringView("LPT"), 1); n >= 1)
        return QStringLiteral("/dev/lp%1").arg(n - 1);
    if (const int n = portNumber(portName, QLatin1StringView("COM"), 1); n >= 1)
        return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (const int n = portNumber(portName, QLatin1StringView("USB"), 3); n >= 1)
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
    const QByteArray target = QFile::encodeName(device.isEmpty() ? portName : device);
    // A device is never created: a missing one is a failure, not a new file in /dev.
    const int flags = O_WRONLY | O_CLOEXEC | (device.isEmpty() ? O_CREAT | O_TRUNC : 0);
    const int fd = ::open(target.constData(), flags, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, data);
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
