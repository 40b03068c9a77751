#pragma once
#include <atomic>
#include <thread>

// A TCP relay on 127.0.0.1 in front of a local server's port, run by a thread of its own. Told
// to stop forwarding, it keeps every connection open and takes no data from either side, as a
// network that drops packets without a reset does; new connections wait in its listening queue.
class TcpRelay {
  public:
    explicit TcpRelay(int targetPort);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int port() const { return port_; } // 0 when it could not listen

    void stopForwarding();
    void forwardAgain();

  private:
    void run();
    void wake();

    int targetPort_;
    int port_ = 0;
    int listener_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::atomic<bool> forwarding_ = true;
    std::atomic<bool> ending_ = false;
    std::thread thread_;
};
