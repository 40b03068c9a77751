/*
 * Relays loopback TCP connections to a target port on a background thread and can freeze all
 * traffic on demand. The constructor binds a listener to a port the kernel picks and starts run.
 * stopForwarding, forwardAgain and the destructor set atomic flags, then write a byte to a pipe so
 * that run's blocking poll returns and rebuilds its set. While not forwarding, run polls only that
 * pipe. It then neither accepts nor reads. Each accepted client gets its own server connection,
 * and a pair closes when either side ends.
 */
#include "tests/support/tcp_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port when binding.
    a.sin_port = htons(uint16_t(port));
    return a;
}

// Writes everything; false when the other side is gone.
bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes sending to a closed peer fail with an error instead of raising
        // SIGPIPE, which would end the whole test process.
        const ssize_t n = send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Passes on what one side sent; false when either side is gone.
bool forward(int from, int to, short revents) {
    // No event on this side means nothing to pass on, and the pair stays open.
    if (!revents)
        return true;
    char buffer[65536];
    // With POLLHUP or POLLERR, recv returns 0 or -1, and the pair counts as gone; an end from
    // either side closes both, so half-closed connections are not kept.
    const ssize_t n = recv(from, buffer, sizeof buffer, 0);
    return n > 0 && writeAll(to, buffer, n);
}

} // namespace

TcpRelay::TcpRelay(int targetPort) : targetPort_(targetPort) {
    // On any failure here port_ stays 0 and no thread starts; the destructor closes whatever was
    // opened.
    if (pipe2(wakeFds_, O_CLOEXEC) != 0)
        return;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return;
    // getsockname reads back the port the kernel picked for the port-0 bind.
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

TcpRelay::~TcpRelay() {
    // ending_ is set before the wake-up so that the loop sees it when poll returns.
    ending_ = true;
    wake();
    // The thread is not joinable when the constructor returned before starting it.
    if (thread_.joinable())
        thread_.join();
    for (int fd : {listener_, wakeFds_[0], wakeFds_[1]})
        if (fd >= 0)
            close(fd);
}

void TcpRelay::stopForwarding() {
    forwarding_ = false;
    wake();
}

void TcpRelay::forwardAgain() {
    forwarding_ = true;
    wake();
}

// With no pipe this does nothing; otherwise one byte in the pipe makes run's poll return.
void TcpRelay::wake() {
    if (wakeFds_[1] >= 0)
        (void)!write(wakeFds_[1], "w", 1);
}

void TcpRelay::run() {
    struct Pair {
        int client;
        int server;
    };
    std::vector<Pair> pairs;
    while (!ending_) {
        // fds[0] is always the pipe; when forwarding, fds[1] is the listener and pair k sits at
        // 2+2k (client) and 3+2k (server), the layout the indices below rely on.
        std::vector<pollfd> fds{{wakeFds_[0], POLLIN, 0}};
        // The flag is read once, so the set built here matches the checks made after poll.
        const bool forwarding = forwarding_;
        const size_t polled = pairs.size();
        if (forwarding) {
            fds.push_back({listener_, POLLIN, 0});
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
        }
        // A failed poll, e.g. interrupted by a signal, simply starts the round again.
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            // Up to 64 bytes are read at once, so several wake-ups are drained together.
            char buffer[64];
            (void)!read(wakeFds_[0], buffer, sizeof buffer);
        }
        // Told to stop while it waited: what arrived since stays unread.
        if (!forwarding || !forwarding_)
            continue;
        if (fds[1].revents & POLLIN) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in a = loopback(targetPort_);
            // A blocking connect to the target on loopback.
            if (client >= 0 && server >= 0 &&
                connect(server, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
                pairs.push_back({client, server});
            } else {
                // When accept or connect fails, whichever sockets opened are closed, so the client
                // sees its connection end.
                for (int fd : {client, server})
                    if (fd >= 0)
                        close(fd);
            }
        }
        // Survivors are gathered into a new vector, so closing pairs does not shift the indices
        // used during the loop.
        std::vector<Pair> open;
        for (size_t k = 0; k < pairs.size(); ++k) {
            // Example: with two old pairs and one new, polled is 2, so pair 0 uses fds[2] and
            // fds[3], pair 1 uses fds[4] and fds[5], and pair 2 is kept unread; && skips the
            // server side once the client side has ended.
            const Pair& p = pairs[k];
            // Pairs accepted in this round were not polled yet.
            const bool alive =
                k >= polled || (forward(p.client, p.server, fds[2 + 2 * k].revents) &&
                                forward(p.server, p.client, fds[3 + 2 * k].revents));
            if (alive) {
                open.push_back(p);
            } else {
                close(p.client);
                close(p.server);
            }
        }
        pairs = std::move(open);
    }
    // Connections still open at shutdown are closed, so both peers see them end.
    for (const Pair& p : pairs) {
        close(p.client);
        close(p.server);
    }
}
