#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A label of 278 KB, larger than a pipe's buffer, as a label with a logo is.
inline QByteArray labelLargerThanAPipe() {
    QByteArray label = "^XA\r\n^GFA,";
    for (int i = 0; label.size() < 278 * 1024; ++i)
        label += QByteArray::number(i % 9973, 16);
    return label + "\r\n^XZ\r\n";
}

// A named pipe as a port, with a reader that behaves as a printer might: it stops taking
// data after the first byte (out of paper), goes away after it, or takes a pipe's worth every
// 2 s until the writer closes. The reader is there before the port is opened.
class FifoReader {
  public:
    enum class Kind { StopsAfterOneByte, GoesAwayAfterOneByte, TakesAChunkNowAndThen };

    FifoReader(const QString& path, Kind kind) : kind_(kind) {
        const QByteArray name = QFile::encodeName(path);
        if (::mkfifo(name.constData(), 0600) == 0)
            fd_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ready_ = fd_ >= 0;
        if (ready_)
            thread_ = std::thread([this] { read(); });
    }
    ~FifoReader() {
        released_ = true;
        abandoned_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool ready() const { return ready_; }
    // What the reader took; asked after the send has returned.
    QByteArray taken() {
        released_ = true;
        if (thread_.joinable())
            thread_.join();
        return taken_;
    }

  private:
    void read() {
        using namespace std::chrono;
        const auto giveUp = steady_clock::now() + 60s;
        while (!abandoned_ && steady_clock::now() < giveUp) {
            // Once the send has returned, the rest is taken at once.
            if (kind_ == Kind::TakesAChunkNowAndThen && !taken_.isEmpty())
                for (int i = 0; i < 200 && !released_; ++i)
                    std::this_thread::sleep_for(10ms);
            pollfd pfd{fd_, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0)
                continue;
            char buf[65536];
            const qsizetype want = kind_ == Kind::TakesAChunkNowAndThen ? qsizetype(sizeof buf) : 1;
            const ssize_t n = ::read(fd_, buf, static_cast<size_t>(want));
            if (n <= 0)
                return; // the writer closed
            taken_.append(buf, n);
            if (kind_ == Kind::GoesAwayAfterOneByte) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            if (kind_ == Kind::StopsAfterOneByte) {
                while (!released_ && steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(10ms);
                return;
            }
        }
    }

    Kind kind_;
    int fd_ = -1;
    bool ready_ = false;
    std::atomic<bool> released_{false};  // a reader that stopped may end
    std::atomic<bool> abandoned_{false}; // any reader ends
    std::thread thread_;
    QByteArray taken_;
};
