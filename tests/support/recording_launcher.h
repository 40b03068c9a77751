#pragma once
#include "platform/os/process.h"

#include <QStringList>
#include <vector>

struct LaunchCall {
    QString program;
    QStringList args;
};

// Records the programs that the code under test runs, without running them; each run ends as
// `result` says (by default exited with 0).
class RecordingLauncher : public os::ProcessLauncher {
  public:
    RecordingLauncher() { os::setProcessLauncher(this); }
    ~RecordingLauncher() override { os::setProcessLauncher(nullptr); }
    os::ProcessRun run(const QString& program, const QStringList& args,
                       int /*timeoutMs*/) override {
        calls.push_back({program, args});
        return result;
    }
    std::vector<LaunchCall> calls;
    os::ProcessRun result;
};
