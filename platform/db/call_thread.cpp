#include "platform/db/call_thread.h"

#include <QScopeGuard>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace db {

namespace {

using Clock = std::chrono::steady_clock;

// How long each side looks for the other before it sleeps. Waking a sleeping thread takes tens
// of microseconds, as long as a call itself; a caller looks for the end of a quick call, and the
// thread for the next call of the same scan.
constexpr auto kLookBeforeSleeping = std::chrono::milliseconds(2);

template <typename Done> bool lookFor(const Done& done) {
    const Clock::time_point end = Clock::now() + kLookBeforeSleeping;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

Clock::time_point deadlineAfter(CallThread::Limit limit) {
    const Clock::time_point now = Clock::now();
    if (limit == CallThread::kNoLimit || limit >= Clock::time_point::max() - now)
        return Clock::time_point::max();
    return now + limit;
}

} // namespace

struct CallThread::Shared {
    std::mutex m;
    std::condition_variable workReady; // the thread waits for work or its end
    std::condition_variable workDone;  // the caller waits for the work or its deadline
    std::function<void()> work;
    std::atomic<bool> hasWork = false;
    std::atomic<bool> busy = false; // from the hand-over of a work to its end
    bool threadSleeps = false;
    bool callerSleeps = false;
    bool givenUp = false;
    bool ending = false;
    Clock::time_point deadline = Clock::time_point::max();
    QString timeoutText;
    std::shared_ptr<void> left; // what the caller left to the thread given up

    void loop() {
        // A driver writing to a connection whose socket was shut down gets EPIPE, not the
        // signal that would end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        while (true) {
            lookFor([&] { return hasWork.load(std::memory_order_acquire); });
            std::unique_lock lock(m);
            if (!hasWork && !ending) {
                threadSleeps = true;
                workReady.wait(lock, [&] { return hasWork || ending; });
                threadSleeps = false;
            }
            if (!hasWork)
                return;
            std::function<void()> current = std::move(work);
            work = nullptr;
            hasWork = false;
            lock.unlock();
            current();
            current = nullptr; // what the work kept alive goes here, before the caller goes on
            lock.lock();
            busy.store(false, std::memory_order_release);
            if (givenUp) {
                // What the caller left is released here, once the work has returned.
                workReady.wait(lock, [&] { return left != nullptr; });
                std::shared_ptr<void> last = std::move(left);
                lock.unlock();
                return;
            }
            const bool wake = callerSleeps;
            lock.unlock();
            if (wake)
                workDone.notify_one();
        }
    }
};

CallThread::CallThread() : shared_(std::make_shared<Shared>()) {
    std::thread([shared = shared_] { shared->loop(); }).detach();
}

CallThread::~CallThread() {
    bool wake;
    {
        const std::lock_guard lock(shared_->m);
        shared_->ending = true;
        wake = shared_->threadSleeps;
    }
    if (wake)
        shared_->workReady.notify_one();
}

bool CallThread::run(std::function<void()> work, Limit limit, const QString& timeoutText) {
    Shared& s = *shared_;
    std::unique_lock lock(s.m);
    Q_ASSERT(!s.busy && !s.givenUp);
    s.work = std::move(work);
    s.busy = true;
    s.hasWork.store(true, std::memory_order_release);
    s.deadline = deadlineAfter(limit);
    s.timeoutText = timeoutText;
    const bool wake = s.threadSleeps;
    lock.unlock();
    if (wake)
        s.workReady.notify_one();
    if (lookFor([&] { return !s.busy.load(std::memory_order_acquire); }))
        return true;
    lock.lock();
    s.callerSleeps = true;
    const auto awake = qScopeGuard([&] { s.callerSleeps = false; });
    while (s.busy) {
        if (s.deadline == Clock::time_point::max()) {
            s.workDone.wait(lock);
        } else if (s.workDone.wait_until(lock, s.deadline) == std::cv_status::timeout && s.busy &&
                   Clock::now() >= s.deadline) {
            s.givenUp = true;
            return false;
        }
    }
    return true;
}

void CallThread::leave(std::shared_ptr<void> owner) {
    const std::shared_ptr<Shared> s = shared_; // this object may go with the owner
    {
        const std::lock_guard lock(s->m);
        Q_ASSERT(s->givenUp && owner);
        s->left = std::move(owner);
    }
    s->workReady.notify_one();
}

void CallThread::limit(Limit limit, const QString& timeoutText) {
    Shared& s = *shared_;
    const Clock::time_point deadline = deadlineAfter(limit);
    bool sooner;
    {
        const std::lock_guard lock(s.m);
        sooner = deadline < s.deadline;
        s.deadline = deadline;
        s.timeoutText = timeoutText;
    }
    if (sooner)
        s.workDone.notify_one(); // a sleeping caller waits for the new deadline
}

QString CallThread::timeoutText() const {
    const std::lock_guard lock(shared_->m);
    return shared_->timeoutText;
}

} // namespace db
