/*
 * Opens the path without blocking and hands the descriptor to a QFile that closes it. fstat then
 * refuses anything that is not a regular file. The read takes at most maxSize + 1 bytes, so growth
 * past the bound is seen.
 */
#include "platform/os/file_read.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace os {

FileRead readRegularFile(const QString& path, qint64 maxSize) {
    FileRead r;
    // Not blocking in the open: a pipe is refused below, not waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.problem = FileRead::Problem::OpenFailed;
        r.error = errno;
        r.errorText = QString::fromLocal8Bit(std::strerror(r.error));
        return r;
    }
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.problem = FileRead::Problem::NotRegular;
        return r;
    }
    if (st.st_size <= maxSize) {
        // One byte beyond the stat size shows whether the file grew: with size 100 and a bound of
        // 1000, a 101st byte triggers a further read up to 1001 bytes in all.
        r.bytes = file.read(st.st_size + 1);
        // Grown since: the rest, up to the bound.
        if (r.bytes.size() > st.st_size && r.bytes.size() <= maxSize)
            r.bytes += file.read(maxSize + 1 - r.bytes.size());
    }
    if (file.error() != QFileDevice::NoError) {
        r.problem = FileRead::Problem::ReadFailed;
        r.errorText = file.errorString();
    } else if (st.st_size > maxSize || r.bytes.size() > maxSize) {
        r.problem = FileRead::Problem::TooBig;
    }
    // Any problem empties bytes, so data comes back only together with ok().
    if (!r.ok())
        r.bytes.clear();
    return r;
}

} // namespace os
