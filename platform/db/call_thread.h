#pragma once
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace db {

// A thread of its own for one session's calls into a driver, so that the caller waits for a
// call only until a deadline, however long the driver waits for its server. The work moves the
// deadline as it goes (limit). When the deadline passes first, the thread is given up: it
// finishes the work alone, then releases the work and what the caller left to it (leave), and
// ends. Work that may be given up therefore owns, or keeps alive, everything it touches.
class CallThread {
  public:
    using Limit = std::chrono::milliseconds;
    static constexpr Limit kNoLimit = Limit::max();

    CallThread();
    // The idle thread ends (a thread given up ends by itself).
    ~CallThread();
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    // Runs the work on the thread and waits for it: true when it finished, false when its
    // deadline passed first and the thread was given up. The deadline starts as `limit` from now,
    // with the text that the caller gives when it passes. The work must not throw; one work at a
    // time, none after the thread was given up.
    bool run(std::function<void()> work, Limit limit, const QString& timeoutText);

    // After run() gave up, at once: hands the thread the caller's hold on what owns this object,
    // which the thread releases once the work has returned. This object may be gone on return.
    void leave(std::shared_ptr<void> owner);

    // For the work: the deadline of what it does next, `limit` from now, and its text.
    void limit(Limit limit, const QString& timeoutText);

    // The text of the deadline that passed.
    QString timeoutText() const;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace db
