// Start-up to the shown main window, and the scan road from Enter to the bytes at the port,
// in the window (offscreen), on the 100,000-article database.
#include "bench/bench_main.h"
#include "bench/program_folder.h"
#include "core/dmMain.h"
#include "core/startup.h"
#include "core/untGeneral.h"
#include "forms/untMain.h"
#include "platform/print/printer_list.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

// Boxes would wait for an operator: print them instead.
class PrintedMessages : public widgets::MessagePresenter {
  public:
    // Writes the message text to standard error and answers Ok at once, so no box waits.
    widgets::BoxResult show(const widgets::MessageRequest& r) override {
        fprintf(stderr, "message: %s\n", r.text.toUtf8().constData());
        return widgets::BoxResult::Ok;
    }
};

// Frees what a run made. dmdPrj is not reset here: the data module's destructor clears it when it
// points at the deleted object.
void tearDownRun() {
    delete frmMain;
    frmMain = nullptr;
    delete dmdPrj;
    FreeSharedRecords();
}

// Each iteration runs the in-process start-up on the demo database and shows the main window.
// Tearing the run down is paused out of the timing.
void BM_StartupToMainWindowShown(benchmark::State& state) {
    bench::ProgramFolder folder(QStringLiteral(PILVONEX_BUILD_DIR "/db/demo.sqlite"));
    for (auto _ : state) {
        if (!RunStartupSequence({}))
            state.SkipWithError("start-up gave up");
        frmMain = new TfrmMain();
        frmMain->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        tearDownRun();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToMainWindowShown)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_ScanRoadToPort(benchmark::State& state) {
    bench::ProgramFolder folder(QStringLiteral(PILVONEX_BUILD_DIR "/db/bench.sqlite"));
    if (!RunStartupSequence({})) {
        state.SkipWithError("start-up gave up");
        return;
    }
    frmMain = new TfrmMain();
    frmMain->findChild<QComboBox*>(QStringLiteral("cbxBarkodEtiketTipi"))
        ->setCurrentIndex(2); // printer-command label
    auto* edtBarkod = frmMain->findChild<QLineEdit*>(QStringLiteral("edtBarkod"));
    frmMain->show();
    QCoreApplication::processEvents();
    // The four codes are scanned in turn, as i % 4.
    const QString codes[] = {"BN0050001", "ST00001", "BN0099998", "BN0000002"};
    size_t i = 0;
    long rssAfterWarmUp = 0;
    for (auto _ : state) {
        edtBarkod->setText(codes[i++ % 4]);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers the key at once, so the work of the Enter handler falls inside the
        // iteration.
        QCoreApplication::sendEvent(edtBarkod, &enter);
        // The resident size after 100 scans is the baseline for the growth counter.
        if (i == 100)
            rssAfterWarmUp = bench::residentKiB();
    }
    // port.prn is the BARKODPORT that ProgramFolder writes into Ayarlar.ini.
    if (QFile(folder.filePath("port.prn")).size() == 0)
        state.SkipWithError("nothing reached the port");
    state.counters["rss_growth_KiB"] = static_cast<double>(bench::residentKiB() - rssAfterWarmUp);
    tearDownRun();
}
BENCHMARK(BM_ScanRoadToPort)->Unit(benchmark::kMillisecond)->Iterations(10000);

// One printer named "Etiket". The presenter is static so that it outlives every benchmark that
// shows a box.
void prepare() {
    print::setPrinterListOverride({"Etiket"});
    static PrintedMessages messages;
    widgets::setMessagePresenter(&messages);
}

} // namespace

const bench::Setup bench::setup{.windows = true, .prepare = prepare};
