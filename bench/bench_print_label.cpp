// One label through PrintBarcodeLabel on the printer-command path: the database calls, the
// template, "Barkod.Txt" and the copy to the port (a file), on the 100,000-article database.
#include "core/dmMain.h"
#include "core/untGeneral.h"
#include "platform/os/paths.h"
#include "printing/untLabelPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

QString queryText(const QString& dbPath, const QString& select) {
    sqlite3* h = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &h, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, select.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    return result;
}

void BM_PrintCommandLabel(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath("bench.sqlite");
    if (!QFile::copy(QStringLiteral(PILVONEX_BENCH_DB), db)) {
        state.SkipWithError("no benchmark database");
        return;
    }
    const QString labelRow = "(SELECT ID FROM STOK_BARKOD_DOSYA WHERE DOSYADI LIKE '%.prn' "
                             "ORDER BY ID LIMIT 1)";
    const QString file =
        queryText(db, "SELECT DOSYADI FROM STOK_BARKOD_DOSYA WHERE ID = " + labelRow);
    const int tip =
        queryText(db, "SELECT BARKODTIPID FROM STOK_BARKOD_DOSYA WHERE ID = " + labelRow).toInt();
    const int etiket =
        queryText(db, "SELECT BARKODETIKETID FROM STOK_BARKOD_DOSYA WHERE ID = " + labelRow)
            .toInt();
    const QString code =
        queryText(db, "SELECT STOKKODU FROM STOK_MAIN ORDER BY ID LIMIT 1 OFFSET 50000");

    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QDir(dir.path()).mkpath(QFileInfo(file).path());
    QFile::copy(QStringLiteral(PILVONEX_SOURCE_DIR "/") + file, dir.filePath(file));
    os::setExecutableDirOverride(dir.path());
    WriteIniValue("DB", "BARKODPORT", "PORT.OUT");

    {
        TdmdPrj dm;
        dmdPrj = &dm;
        dm.ConnMain.setConnectionString("Provider=SQLite;Data Source=" + db);
        QString msg;
        for (auto _ : state) {
            PrintBarcodeLabel(code, tip, etiket, 1, 12.5, 0, -1, msg);
            if (!msg.isEmpty()) {
                state.SkipWithError(msg.toStdString().c_str());
                break;
            }
        }
    }
    os::setExecutableDirOverride(QString());
    QDir::setCurrent(oldCwd);
}

BENCHMARK(BM_PrintCommandLabel)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
