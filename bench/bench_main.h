#pragma once

namespace bench {

// What a benchmark program asks of the shared main (bench_main.cpp), which keeps freed heap
// memory as the program does, makes the application object and runs the benchmarks.
struct Setup {
    // The program's own application object, offscreen, with the shops' Turkish regional
    // settings; otherwise a plain QCoreApplication.
    bool windows = false;
    // Called once the application object exists, before the first benchmark.
    void (*prepare)() = nullptr;
};

// Each benchmark program defines its own.
extern const Setup setup;

// The process's resident memory (VmRSS) in KiB; 0 when the system does not say.
long residentKiB();

} // namespace bench
