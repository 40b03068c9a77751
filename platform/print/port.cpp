#include "platform/print/port.h"

#include "platform/os/process.h"
#include "platform/print/cups_job.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cups/ipp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace print {
namespace {

constexpr int kPortStallMs = 5000;
constexpr int kPrintCommandTimeoutMs = 10000;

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

// While alive, SIGPIPE is held back in this thread: a pipe whose reader went away makes the
// write fail with EPIPE instead of ending the program. A SIGPIPE raised meanwhile is taken.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~PipeSignalHeld() {
        sigset_t pending;
        if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool wasPending_ = false;
};

// Writes everything to a descriptor opened non-blocking. A port that takes nothing for
// kPortStallMs fails the write.
bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    QDeadlineTimer stall(kPortStallMs);
    bool saidReady = false;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n > 0) {
            p += n;
            left -= n;
            stall.setRemainingTime(kPortStallMs);
            saidReady = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const qint64 wait = stall.remainingTime();
        if (wait <= 0)
            return false;
        // Some printer drivers cannot be polled and say ready at once: no busy loop on them.
        if (saidReady) {
            const timespec pause{0, 20 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        pollfd pfd{fd, POLLOUT, 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(std::min<qint64>(wait, 1000)));
        if (r < 0 && errno != EINTR)
            return false;
        saidReady = r > 0;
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
    // Never blocking: a pipe without a reader or a serial line without carrier fails or opens
    // at once, and a port that stops taking data is given up (writeAll).
    const int flags =
        O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (toDevice ? 0 : O_CREAT | O_TRUNC);
    const int fd = ::open(QFile::encodeName(target).constData(), flags, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool usable = ::fstat(fd, &st) == 0 && !(toDevice && S_ISREG(st.st_mode));
    bool written = false;
    if (usable) {
        const PipeSignalHeld held;
        written = writeAll(fd, data);
    }
    // What a stalled serial line still holds is dropped: closing would wait for it.
    if (!written && ::isatty(fd))
        ::tcflush(fd, TCOFLUSH);
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

QString runPrintCommand(const QString& filePath, const QString& portName) {
    QStringList args;
    if (!portName.isEmpty())
        args << QStringLiteral("-d") << portName;
    args << QStringLiteral("-o") << QStringLiteral("raw") << filePath;
    const os::ProcessRun run =
        os::processLauncher().run(QStringLiteral("lp"), args, kPrintCommandTimeoutMs);
    switch (run.end) {
    case os::ProcessRun::End::NotStarted:
        return QStringLiteral("Yazdırma komutu (lp) başlatılamadı.");
    case os::ProcessRun::End::TimedOut:
        return QStringLiteral("Yazdırma komutu (lp) %1 saniyede bitmedi.")
            .arg(kPrintCommandTimeoutMs / 1000);
    case os::ProcessRun::End::Crashed:
        return QStringLiteral("Yazdırma komutu (lp) yarıda kesildi.");
    case os::ProcessRun::End::Exited:
        break;
    }
    if (run.exitCode == 0)
        return {};

    // lp's last line says why, untranslated: "lp: Error - The printer or class does not exist."
    QString said = QString::fromLocal8Bit(run.errorOutput).trimmed();
    said = said.mid(said.lastIndexOf(QLatin1Char('\n')) + 1).trimmed();
    const auto says = [&](const char* text) {
        return said.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    if (says("does not exist") || says("No default destination"))
        return missingQueueText(portName);
    if (says("not accepting jobs"))
        return refusalText(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, said, portName);
    if (saysQueueFull(said))
        return refusalText(IPP_STATUS_ERROR_TOO_MANY_JOBS, said, portName);
    if (said.isEmpty())
        return QStringLiteral("Yazdırma komutu (lp) hata verdi (çıkış kodu %1).").arg(run.exitCode);
    return QStringLiteral("Yazdırma komutu (lp) hata verdi: %1").arg(said);
}

} // namespace print
