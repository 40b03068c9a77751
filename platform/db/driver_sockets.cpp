/*
 * Finds the TCP socket that an ODBC driver opened during a connect, so that another thread can
 * wake a blocked driver call. connecting records the inodes of every socket in /proc/self/fd.
 * connected picks the one new TCP socket and keeps a close-on-exec duplicate of it, and
 * disconnected lets it go. shutDown uses that duplicate, or searches again while the connect is
 * still running. One mutex guards all of this state.
 */
#include "platform/db/driver_sockets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

struct OpenSocket {
    int fd;
    ino_t inode;
};

// The process's open sockets ("socket:[inode]" in /proc/self/fd).
std::vector<OpenSocket> openSockets() {
    std::vector<OpenSocket> out;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return out;
    while (const dirent* e = readdir(dir)) {
        char link[64];
        // readlinkat does not terminate the text, so one byte is kept back for the '\0' written
        // below. Entries that are not links, such as "." and "..", fail here and are skipped.
        const ssize_t n = readlinkat(dirfd(dir), e->d_name, link, sizeof link - 1);
        if (n <= 0)
            continue;
        link[n] = '\0';
        unsigned long long inode = 0;
        // Links not of the form "socket:[n]" fail the match; the descriptor number comes from the
        // entry's name.
        if (std::sscanf(link, "socket:[%llu]", &inode) == 1)
            out.push_back({std::atoi(e->d_name), ino_t(inode)});
    }
    closedir(dir);
    return out;
}

std::vector<ino_t> socketInodes() {
    std::vector<ino_t> out;
    for (const OpenSocket& s : openSockets())
        out.push_back(s.inode);
    return out;
}

// A duplicate of `s` when it is still the same socket and a TCP one; -1 otherwise.
int duplicateTcp(const OpenSocket& s) {
    // The descriptor may have been closed and reused since the listing. Duplicating it first and
    // then comparing the inode ties the checks and the kept descriptor to one and the same socket.
    const int fd = fcntl(s.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct stat st {};
    int type = 0;
    socklen_t typeLength = sizeof type;
    sockaddr_storage address{};
    socklen_t addressLength = sizeof address;
    if (fstat(fd, &st) == 0 && st.st_ino == s.inode &&
        getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0 &&
        (address.ss_family == AF_INET || address.ss_family == AF_INET6))
        return fd;
    close(fd);
    return -1;
}

// A duplicate of the one TCP socket opened since `before`; -1 when there is not exactly one.
int newTcpSocket(const std::vector<ino_t>& before) {
    int found = -1;
    ino_t foundInode = 0;
    for (const OpenSocket& s : openSockets()) {
        // Sockets that were open before the connect are skipped. So are further descriptors of the
        // socket already found, so two descriptors of one socket count once.
        if (std::find(before.begin(), before.end(), s.inode) != before.end() ||
            (found >= 0 && s.inode == foundInode))
            continue;
        const int fd = duplicateTcp(s);
        if (fd < 0)
            continue;
        // A second distinct TCP socket makes the choice ambiguous, so both duplicates are closed
        // and none is kept.
        if (found >= 0) {
            close(found);
            close(fd);
            return -1;
        }
        found = fd;
        foundInode = s.inode;
    }
    return found;
}

} // namespace

DriverSockets::~DriverSockets() {
    disconnected();
}

void DriverSockets::connecting() {
    const std::lock_guard lock(m_);
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    before_ = socketInodes();
    connecting_ = true;
}

void DriverSockets::connected() {
    const std::lock_guard lock(m_);
    fd_ = newTcpSocket(before_);
    before_.clear();
    connecting_ = false;
}

void DriverSockets::disconnected() {
    const std::lock_guard lock(m_);
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    before_.clear();
    connecting_ = false;
}

void DriverSockets::shutDown() {
    const std::lock_guard lock(m_);
    if (fd_ >= 0) {
        shutdown(fd_, SHUT_RDWR);
    } else if (connecting_) {
        if (const int fd = newTcpSocket(before_); fd >= 0) {
            shutdown(fd, SHUT_RDWR);
            close(fd);
        }
    }
}

} // namespace db
