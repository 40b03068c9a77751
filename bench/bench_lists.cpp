// The article list over the 100,000-article database: opening it with every row, and a search
// by name.
#include "core/dmMain.h"
#include "core/untGeneral.h"
#include "forms/untlstStok.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

// The data module on a copy of the benchmark database, and the working depot.
class BenchRun {
  public:
    BenchRun() {
        db_ = dir_.filePath("bench.sqlite");
        QFile::copy(QStringLiteral(PILVONEX_BUILD_DIR "/db/bench.sqlite"), db_);
        QFile::setPermissions(db_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        dmdPrj = new TdmdPrj();
        dmdPrj->ConnMain.setConnectionString("Provider=SQLite;Data Source=" + db_);
        dmdPrj->ConnMain.open();
        Depo = new TDepo(2, 2, 200, "KADIKOY", "Kadıköy Şube");
        FirstListOpen = false; // not the run's first list: every row comes back
    }
    ~BenchRun() {
        delete Depo;
        Depo = nullptr;
        delete dmdPrj;
        dmdPrj = nullptr;
    }

  private:
    QTemporaryDir dir_;
    QString db_;
};

void BM_OpenArticleList(benchmark::State& state) {
    BenchRun run;
    int rows = 0;
    for (auto _ : state) {
        TfrmlstStok frm(nullptr, false, QString(), QString(), QString());
        frm.show();
        QApplication::processEvents();
        rows = frm.spList.recordCount();
    }
    state.counters["rows"] = rows;
    if (rows < 100000)
        state.SkipWithError("not every article was listed");
}
BENCHMARK(BM_OpenArticleList)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_SearchByName(benchmark::State& state) {
    BenchRun run;
    TfrmlstStok frm(nullptr, false, QString(), QString(), QString());
    frm.show();
    QApplication::processEvents();
    QLineEdit* name = frm.FindSearchBox(u"STOKADI");
    name->setText(QStringLiteral("sade 2"));
    for (auto _ : state) {
        QTest::keyClick(name, Qt::Key_Return);
        QApplication::processEvents();
    }
    state.counters["rows"] = frm.spList.recordCount();
    if (frm.spList.recordCount() < 500 || frm.spList.recordCount() > 2000)
        state.SkipWithError("the search did not return about a thousand rows");
}
BENCHMARK(BM_SearchByName)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
