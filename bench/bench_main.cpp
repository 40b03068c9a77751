// The main of every benchmark program; what differs is in each program's bench::setup.
#include "bench/bench_main.h"

#include "platform/os/heap.h"
#include "platform/os/regional.h"
#include "platform/ui/application.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

// Reads VmRSS from /proc/self/status. That line reads as "VmRSS:" followed by spaces, a number and
// " kB", so stol on what follows the six-character prefix skips the spaces and stops at " kB":
// "VmRSS:   1234 kB" gives 1234.
long bench::residentKiB() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The Setup linked into each program picks the application object. The offscreen platform is set
// before widgets::Application is made.
int main(int argc, char** argv) {
    os::keepFreedHeap(); // as the program does
    std::unique_ptr<QCoreApplication> app;
    if (bench::setup.windows) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<widgets::Application>(argc, argv);
        os::setRegionalSettings(os::turkishRegionalSettings());
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (bench::setup.prepare)
        bench::setup.prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
