// The article list over the 100,000-article database: from F10 in the main window to the
// first rows drawn and to the last row read, the memory that the rows take, and a search by
// name.
#include "bench/bench_main.h"
#include "bench/program_folder.h"
#include "core/dmMain.h"
#include "core/startup.h"
#include "core/untGeneral.h"
#include "forms/untMain.h"
#include "forms/untlstStok.h"
#include "platform/grid/row_store.h"
#include "platform/print/printer_list.h"
#include "platform/ui/message_box.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <optional>

namespace {

double mib(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

double residentMiB() {
    return static_cast<double>(bench::residentKiB()) / 1024.0;
}

double heapInUseMiB() {
    return mib(static_cast<double>(mallinfo2().uordblks));
}

// The program on a copy of the benchmark database, started as far as its main window.
class ProgramRun {
  public:
    ProgramRun() {
        ok_ = RunStartupSequence({});
        if (!ok_)
            return;
        FirstListOpen = false; // not the run's first list: every row comes back
        frmMain = new TfrmMain();
        frmMain->show();
        QCoreApplication::processEvents();
    }
    ~ProgramRun() {
        delete frmMain;
        frmMain = nullptr;
        delete dmdPrj;
        dmdPrj = nullptr;
        FreeSharedRecords();
    }
    bool ok() const { return ok_; }

  private:
    bench::ProgramFolder folder_{QStringLiteral(PILVONEX_BUILD_DIR "/db/bench.sqlite")};
    bool ok_ = false;
};

// Watches the article list that F10 opens: the time its grid first draws rows and the time
// its last row is read, then closes it.
class ListWatch : public QObject {
  public:
    enum Until { FirstRowsDrawn, WholeResultRead };
    explicit ListWatch(Until until) : until_(until) { qApp->installEventFilter(this); }
    ~ListWatch() override { qApp->removeEventFilter(this); }

    // Presses F10 in the main window's barcode box; returns when the list window is freed.
    void pressF10() {
        list_ = nullptr;
        reached_.reset();
        rowsAtEnd_ = 0;
        auto* edtBarkod = frmMain->findChild<QLineEdit*>(QStringLiteral("edtBarkod"));
        timer_.start();
        QTest::keyClick(edtBarkod, Qt::Key_F10);
        if (reached_)
            closing_ = static_cast<double>(timer_.nsecsElapsed()) / 1e9 - *reached_;
    }
    std::optional<double> seconds() const { return reached_; }
    // From the point reached until the list window was closed and freed.
    double closingSeconds() const { return closing_; }
    int rows() const { return rowsAtEnd_; }
    // Called with the window open when the point is reached, before the window closes.
    std::function<void()> atPoint;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !list_) {
            if (auto* frm = qobject_cast<TfrmlstStok*>(watched)) {
                list_ = frm;
                if (until_ == WholeResultRead) {
                    if (frm->spList.isReadComplete())
                        reach();
                    else
                        connect(&frm->spList, &grid::ProcDataSet::readFinished, this,
                                &ListWatch::reach, Qt::SingleShotConnection);
                }
            }
        }
        if (until_ == FirstRowsDrawn && list_ && !reached_ && !painting_ &&
            event->type() == QEvent::Paint && watched == list_->grdListDBTableView1->viewport() &&
            list_->grdListDBTableView1->model()->rowCount() > 0) {
            painting_ = true; // drawn, then timed
            QCoreApplication::sendEvent(watched, event);
            painting_ = false;
            reach();
            return true;
        }
        return false;
    }

  private:
    void reach() {
        if (reached_)
            return;
        reached_ = static_cast<double>(timer_.nsecsElapsed()) / 1e9;
        rowsAtEnd_ = list_->spList.recordCount();
        if (atPoint)
            atPoint();
        QMetaObject::invokeMethod(list_, &QDialog::reject, Qt::QueuedConnection);
    }

    Until until_;
    TfrmlstStok* list_ = nullptr;
    QElapsedTimer timer_;
    std::optional<double> reached_;
    double closing_ = 0;
    int rowsAtEnd_ = 0;
    bool painting_ = false;
};

void BM_ListFirstRows(benchmark::State& state) {
    ProgramRun run;
    if (!run.ok()) {
        state.SkipWithError("start-up gave up");
        return;
    }
    ListWatch watch(ListWatch::FirstRowsDrawn);
    for (auto _ : state) {
        watch.pressF10();
        if (!watch.seconds()) {
            state.SkipWithError("the list drew no rows");
            return;
        }
        state.SetIterationTime(*watch.seconds());
    }
}
BENCHMARK(BM_ListFirstRows)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_ListWholeResult(benchmark::State& state) {
    ProgramRun run;
    if (!run.ok()) {
        state.SkipWithError("start-up gave up");
        return;
    }
    ListWatch watch(ListWatch::WholeResultRead);

    // The memory that the rows take, with a list of its own before the timed ones; memory
    // that earlier lists left for reuse counts when this one takes it.
    malloc_trim(0); // what earlier lists freed goes back to the system first
    const double keptBefore = mib(grid::RowStore::keptBytes());
    const double heapBefore = heapInUseMiB();
    const double rssBefore = residentMiB();
    double heapRows = 0;
    double rssRows = 0;
    watch.atPoint = [&] {
        const double taken = keptBefore - mib(grid::RowStore::keptBytes());
        heapRows = heapInUseMiB() - heapBefore + taken;
        rssRows = residentMiB() - rssBefore + taken;
    };
    watch.pressF10();
    watch.atPoint = nullptr;
    const double rssAfterClose = residentMiB() - rssBefore;

    double closing = 0;
    for (auto _ : state) {
        watch.pressF10();
        if (!watch.seconds() || watch.rows() < 100000) {
            state.SkipWithError("not every article was read");
            return;
        }
        state.SetIterationTime(*watch.seconds());
        closing += watch.closingSeconds();
    }
    state.counters["rows"] = watch.rows();
    state.counters["close_ms"] = closing * 1000 / static_cast<double>(state.iterations());
    state.counters["heap_rows_MiB"] = heapRows;
    state.counters["rss_rows_MiB"] = rssRows;
    state.counters["rss_closed_MiB"] = rssAfterClose;
}
BENCHMARK(BM_ListWholeResult)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_SearchByName(benchmark::State& state) {
    ProgramRun run;
    if (!run.ok()) {
        state.SkipWithError("start-up gave up");
        return;
    }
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

const bench::Setup bench::setup{.windows = true,
                                .prepare = [] { print::setPrinterListOverride({"Etiket"}); }};
