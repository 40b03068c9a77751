// Article lookup by code against the 100,000-article database.
#include "bench/bench_main.h"
#include "core/dmMain.h"
#include "core/untGeneral.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Each iteration looks up the next of four codes in turn (i % 4), on a temporary copy of the
// benchmark database. The local data module is put in the global dmdPrj for FindStokByCode to
// read.
void BM_FindStokByCode(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath("bench.sqlite");
    QFile::copy(QStringLiteral(PILVONEX_BUILD_DIR "/db/bench.sqlite"), db);
    TdmdPrj dm;
    dmdPrj = &dm;
    dm.ConnMain.setConnectionString("Provider=SQLite;Data Source=" + db);
    dm.ConnMain.open();
    const QString codes[] = {"BN0050000", "8690001010010", "BN0099999", "BN0000001"};
    size_t i = 0;
    for (auto _ : state) {
        const TBarkodGramaj r = FindStokByCode(codes[i++ % 4]);
        benchmark::DoNotOptimize(r);
        // An empty Barkod in the result counts as a code not found.
        if (r.Barkod.isEmpty())
            state.SkipWithError("article not found");
    }
    dmdPrj = nullptr;
}
BENCHMARK(BM_FindStokByCode)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

const bench::Setup bench::setup{};
