// From process start to the main window shown: starts the real program on a copy of the demo
// database under an X server and waits until its window is mapped. Run it under xvfb-run:
//   xvfb-run -a build/bench/bench_startup_process
#include "bench/bench_main.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

// The window counts as shown when xdotool exits with 0 and prints at least one window id for a
// visible window with the main window's title. The search is given up to two seconds.
bool windowShown() {
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("Tarvo - Pilvonex")});
    search.waitForFinished(2000);
    return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
}

// The program, its database and an Ayarlar.ini that names demo.sqlite by a relative path are all
// put in one temporary folder. That folder is the started program's working folder.
void BM_ProcessStartToMainWindowShown(benchmark::State& state) {
    if (qgetenv("DISPLAY").isEmpty()) {
        state.SkipWithError("needs an X server (run under xvfb-run)");
        return;
    }
    QTemporaryDir dir;
    QFile::copy(QStringLiteral(PILVONEX_PROGRAM), dir.filePath("pilvonex"));
    // The copied program is made executable by its owner before it is started.
    QFile::setPermissions(dir.filePath("pilvonex"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::copy(QStringLiteral(PILVONEX_BUILD_DIR "/db/demo.sqlite"), dir.filePath("demo.sqlite"));
    QFile ini(dir.filePath("Ayarlar.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[DB]\r\nCONNSTR=Provider=SQLite;Data Source=demo.sqlite\r\nUSERID=2\r\nDEPOID=2\r\n"
              "[DEPO]\r\nMERKEZDEPOID=1\r\n");
    ini.close();

    // Each iteration times from the start of the process until the window is found, polling every
    // 2 ms for at most 10 seconds. The time spent in xdotool counts. Killing the process happens
    // after the time is set, so it is not counted.
    for (auto _ : state) {
        QProcess program;
        program.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // xcb makes the program draw on the X server, and LANG gives it a Turkish locale.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("tr_TR.UTF-8"));
        program.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        program.start(dir.filePath("pilvonex"), {});
        bool shown = false;
        while (timer.elapsed() < 10000 && !(shown = windowShown()))
            QThread::msleep(2);
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        program.kill();
        program.waitForFinished(5000);
        // The first start without a window stops the benchmark.
        if (!shown) {
            state.SkipWithError("the main window did not appear");
            break;
        }
    }
}
BENCHMARK(BM_ProcessStartToMainWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3);

} // namespace

const bench::Setup bench::setup{};
