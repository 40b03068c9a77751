/*
 * Runs other programs through a launcher that tests can replace, and restarts this program.
 * processLauncher returns the launcher given to setProcessLauncher, or else a QProcess-based one
 * that lives as long as the program. restartProcess rebuilds the command line from /proc and
 * spawns the start-up executable, then ends this process.
 */
#include "platform/os/process.h"

#include "platform/os/paths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>

#include <spawn.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace os {
namespace {

class RealLauncher : public ProcessLauncher {
  public:
    ProcessRun run(const QString& program, const QStringList& args, int timeoutMs) override {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        // One deadline covers both starting and finishing, so timeoutMs bounds the whole run
        // rather than each wait.
        QDeadlineTimer deadline(timeoutMs);
        p.start(program, args);
        ProcessRun r;
        if (!p.waitForStarted(int(deadline.remainingTime()))) {
            // A start that did not fail outright but did not complete in time counts as a timeout.
            r.end = p.error() == QProcess::FailedToStart ? ProcessRun::End::NotStarted
                                                         : ProcessRun::End::TimedOut;
        } else if (!p.waitForFinished(int(deadline.remainingTime()))) {
            r.end = ProcessRun::End::TimedOut;
        } else if (p.exitStatus() != QProcess::NormalExit) {
            r.end = ProcessRun::End::Crashed;
        } else {
            r.exitCode = p.exitCode();
        }
        // Any outcome that left the program running, above all a timeout, kills it and allows up
        // to 1 s for it to end before its standard error is read.
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(1000);
        }
        r.errorOutput = p.readAllStandardError();
        return r;
    }
};

RealLauncher& realLauncher() {
    static RealLauncher l;
    return l;
}

// The pointer is not owned: a launcher passed to setProcessLauncher must outlive its use, or be
// replaced with nullptr first.
ProcessLauncher*& currentLauncher() {
    static ProcessLauncher* l = nullptr;
    return l;
}

} // namespace

ProcessLauncher& processLauncher() {
    ProcessLauncher* l = currentLauncher();
    return l ? *l : realLauncher();
}

void setProcessLauncher(ProcessLauncher* launcher) {
    currentLauncher() = launcher;
}

void restartProcess() {
    // The command line as the system holds it: NUL-separated arguments.
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    QByteArray raw;
    if (cmdline.open(QIODevice::ReadOnly))
        raw = cmdline.readAll();
    std::vector<std::string> args;
    for (const QByteArray& a : raw.split('\0'))
        args.emplace_back(a.constData(), static_cast<size_t>(a.size()));
    // The file ends each argument with NUL, so splitting leaves one empty last element that is not
    // an argument.
    if (!args.empty() && args.back().empty() && raw.endsWith('\0'))
        args.pop_back();
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The program file at the path it had at start-up: after an upgrade on disk, the new one.
    const QByteArray dir = QFile::encodeName(executableDir());
    const QByteArray exe = QFile::encodeName(executablePath());

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    // The child starts in the program's folder and, through POSIX_SPAWN_SETSID, in a new session.
    // It inherits this process's environment.
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    if (!args.empty() && !exe.isEmpty()) {
        pid_t pid = 0;
        // The result is not examined: this process ends either way.
        posix_spawn(&pid, exe.constData(), &actions, &attr, argv.data(), environ);
    }
    // _exit skips atexit handlers and static destructors.
    _exit(1);
}

} // namespace os
