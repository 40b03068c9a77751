// Article lookup by code over ODBC against the local PostgreSQL, as a ratio to the same lookup
// over the embedded SQLite database, in one run; and alone after a pause. Needs the server of
// scripts/with_postgres.sh:
//   bash scripts/with_postgres.sh build build/bench/bench_odbc
#include "bench/bench_main.h"
#include "core/dmMain.h"
#include "core/untGeneral.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

double secondsOf(TdmdPrj& dm, const QString& code, benchmark::State& state) {
    dmdPrj = &dm;
    const auto start = std::chrono::steady_clock::now();
    const TBarkodGramaj r = FindStokByCode(code);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(r);
    if (r.Barkod.isEmpty())
        state.SkipWithError("article not found");
    return took.count();
}

// Opens the data module's connection; false, with the benchmark skipped, when it cannot.
bool opened(TdmdPrj& dm, const QString& connectionString, benchmark::State& state) {
    if (connectionString.isEmpty()) {
        state.SkipWithError("no PostgreSQL: run through scripts/with_postgres.sh");
        return false;
    }
    dm.ConnMain.setConnectionString(connectionString);
    try {
        dm.ConnMain.open();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
    return true;
}

// Each iteration looks one code up on both; the iteration's time is the ODBC lookup.
void BM_FindStokByCode_OdbcToSqlite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString file = dir.filePath("demo.sqlite");
    QFile::copy(QStringLiteral(PILVONEX_BUILD_DIR "/db/demo.sqlite"), file);
    TdmdPrj lite, odbc;
    if (!opened(lite, "Provider=SQLite;Data Source=" + file, state) ||
        !opened(odbc, qEnvironmentVariable("PILVONEX_PG_CONNSTR"), state))
        return;
    const QString codes[] = {"ST00001", "8690001010010", "2700001012344", "ST00150"};
    double liteSeconds = 0, odbcSeconds = 0;
    size_t i = 0;
    for (auto _ : state) {
        const QString& code = codes[i++ % 4];
        liteSeconds += secondsOf(lite, code, state);
        const double s = secondsOf(odbc, code, state);
        odbcSeconds += s;
        state.SetIterationTime(s);
    }
    dmdPrj = nullptr;
    if (i > 0 && liteSeconds > 0) {
        state.counters["sqlite_us"] = liteSeconds / double(i) * 1e6;
        state.counters["odbc_us"] = odbcSeconds / double(i) * 1e6;
        state.counters["ratio"] = odbcSeconds / liteSeconds;
    }
}
BENCHMARK(BM_FindStokByCode_OdbcToSqlite)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A lookup over ODBC after a pause, as the operator scans: what waits in between (the session's
// call thread, the driver) has gone to sleep.
void BM_FindStokByCode_OdbcAfterPause(benchmark::State& state) {
    TdmdPrj odbc;
    if (!opened(odbc, qEnvironmentVariable("PILVONEX_PG_CONNSTR"), state))
        return;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        state.SetIterationTime(secondsOf(odbc, QStringLiteral("ST00001"), state));
    }
    dmdPrj = nullptr;
}
BENCHMARK(BM_FindStokByCode_OdbcAfterPause)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

} // namespace

const bench::Setup bench::setup{};
