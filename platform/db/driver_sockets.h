#pragma once
#include <sys/types.h>

#include <mutex>
#include <vector>

namespace db {

// The network socket that an ODBC driver opened for one connection, so that a call waiting on a
// server that no longer answers can be woken by shutting the socket down. It is told apart as
// the only TCP socket of the process that appeared while the driver connected; when there is not
// exactly one, none is known and nothing is shut down. A duplicate of it is kept, so that the
// number shut down is never one that the process has meanwhile given to another socket.
class DriverSockets {
  public:
    DriverSockets() = default;
    ~DriverSockets();
    DriverSockets(const DriverSockets&) = delete;
    DriverSockets& operator=(const DriverSockets&) = delete;

    // Around the driver's connect, on the thread that makes it.
    void connecting();
    void connected();
    // After the driver has disconnected: lets the socket go.
    void disconnected();

    // From any thread: shuts down the connection's socket, or while the driver is still
    // connecting, the socket that it opened so far.
    void shutDown();

  private:
    std::mutex m_;
    std::vector<ino_t> before_; // the sockets open when the connect started
    bool connecting_ = false;
    int fd_ = -1; // the duplicate
};

} // namespace db
