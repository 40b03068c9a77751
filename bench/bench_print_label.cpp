// One label through PrintBarcodeLabel on the printer-command path: the database calls, the
// template, "Barkod.Txt" and the copy to the port (a file), on the 100,000-article database.
#include "bench/bench_main.h"
#include "core/dmMain.h"
#include "core/untGeneral.h"
#include "platform/os/paths.h"
#include "platform/print/printer_list.h"
#include "platform/report/print_target.h"
#include "platform/report/report.h"
#include "printing/untLabelPrint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>

namespace {

// Returns the first column of the first row of one SELECT as text, read through a read-only
// connection of its own. A failed open or prepare, or a query with no row, gives an empty string.
// Finalize and close run on every path, and both accept a null handle.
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

// Times a printer-command label: PrintBarcodeLabel for one article from the middle of the table,
// with the template file, type id and label id taken from the first label file ending in .prn.
void BM_PrintCommandLabel(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath("bench.sqlite");
    if (!QFile::copy(QStringLiteral(PILVONEX_BUILD_DIR "/db/bench.sqlite"), db)) {
        state.SkipWithError("no benchmark database");
        return;
    }
    // One subquery picks the row for all three reads, so the file, type and label match. ORDER BY
    // ID picks the same row on every run.
    const QString labelRow = "(SELECT ID FROM STOK_BARKOD_DOSYA WHERE DOSYADI LIKE '%.prn' "
                             "ORDER BY ID LIMIT 1)";
    const QString file =
        queryText(db, "SELECT DOSYADI FROM STOK_BARKOD_DOSYA WHERE ID = " + labelRow);
    // toInt gives 0 when the query returns no row.
    const int tip =
        queryText(db, "SELECT BARKODTIPID FROM STOK_BARKOD_DOSYA WHERE ID = " + labelRow).toInt();
    const int etiket =
        queryText(db, "SELECT BARKODETIKETID FROM STOK_BARKOD_DOSYA WHERE ID = " + labelRow)
            .toInt();
    // OFFSET 50000 skips the first 50,000 articles by ID, which gives an article in the middle of
    // the 100,000.
    const QString code =
        queryText(db, "SELECT STOKKODU FROM STOK_MAIN ORDER BY ID LIMIT 1 OFFSET 50000");

    // The template path from the database is relative. The temporary folder becomes both the
    // current folder and the executable folder, and the template is copied there from the source
    // tree under that same relative path.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QDir(dir.path()).mkpath(QFileInfo(file).path());
    QFile::copy(QStringLiteral(PILVONEX_SOURCE_DIR "/") + file, dir.filePath(file));
    os::setExecutableDirOverride(dir.path());
    // Sends the printer-command output to the file PORT.OUT rather than a device.
    WriteIniValue("DB", "BARKODPORT", "PORT.OUT");

    {
        // dm is destroyed at the end of this block, which closes its connection and clears dmdPrj,
        // before the folder overrides are undone.
        TdmdPrj dm;
        dmdPrj = &dm;
        dm.ConnMain.setConnectionString("Provider=SQLite;Data Source=" + db);
        QString msg;
        for (auto _ : state) {
            PrintBarcodeLabel(code, tip, etiket, 1, 12.5, 0, -1, msg);
            // A non-empty msg means the label failed; the loop stops at the first message.
            if (!msg.isEmpty()) {
                state.SkipWithError(msg.toStdString().c_str());
                break;
            }
        }
    }
    // Puts the folders back so that later benchmarks in this program see the normal ones.
    os::setExecutableDirOverride(QString());
    QDir::setCurrent(oldCwd);
}

BENCHMARK(BM_PrintCommandLabel)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One label on the report path, printed to a PDF file; the last run makes 1,000 labels and
// reports the growth of the resident memory after the first 100.
void BM_PrintReportLabel(benchmark::State& state) {
    QTemporaryDir dir;
    const QString db = dir.filePath("bench.sqlite");
    if (!QFile::copy(QStringLiteral(PILVONEX_BUILD_DIR "/db/bench.sqlite"), db)) {
        state.SkipWithError("no benchmark database");
        return;
    }
    // OFFSET 50001 gives a different article from the printer-command benchmark.
    const QString code =
        queryText(db, "SELECT STOKKODU FROM STOK_MAIN ORDER BY ID LIMIT 1 OFFSET 50001");
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // The two report templates go into demo under the temporary folder, so the label finds them
    // through the executable-folder override.
    QDir(dir.path()).mkpath("demo");
    for (const char* n : {"raf_etiketi.fr3", "indirim_etiketi.fr3"})
        QFile::copy(QStringLiteral(PILVONEX_SOURCE_DIR "/demo/") + n,
                    dir.filePath(QStringLiteral("demo/") + n));
    os::setExecutableDirOverride(dir.path());
    // An empty printer list, with the print target below set to label.pdf in the temporary folder.
    print::setPrinterListOverride(QStringList());
    report::setPrintTargetOverride(report::pdfFileTarget(dir.filePath("label.pdf")));
    {
        TdmdPrj dm;
        dmdPrj = &dm;
        dm.ConnMain.setConnectionString("Provider=SQLite;Data Source=" + db);
        QString msg;
        long rss = 0;
        int n = 0;
        for (auto _ : state) {
            PrintBarcodeLabel(code, 1, 2, 1, 12.5, 0, -1, msg);
            // The resident size after the 100th label is the baseline. Growth is reported only for
            // runs of at least 1,000 labels, which is what the registration with Iterations(1000)
            // makes.
            if (++n == 100)
                rss = bench::residentKiB();
        }
        // Checks only that label.pdf exists after the run.
        if (!QFile::exists(dir.filePath("label.pdf")))
            state.SkipWithError("no PDF written");
        if (n >= 1000)
            state.counters["rss_growth_KiB"] = static_cast<double>(bench::residentKiB() - rss);
    }
    // The overrides are undone after dm has been destroyed in the block above.
    report::setPrintTargetOverride(nullptr);
    print::clearPrinterListOverride();
    os::setExecutableDirOverride(QString());
    QDir::setCurrent(oldCwd);
}

// An article row for the report layer alone.
struct ArticleRow : report::RecordSource {
    ArticleRow() : RecordSource(QStringLiteral("dsBarkod")) {}
    // One record: first() clears eof_ and next() sets it, so a walk from first() through next()
    // until eof() visits exactly one row.
    int recordCount() const override { return 1; }
    void first() override { eof_ = false; }
    void next() override { eof_ = true; }
    bool eof() const override { return eof_; }
    // Every field name is accepted, and the ones not named below read as the article name.
    bool hasField(const QString&) const override { return true; }
    QString displayText(const QString& field) const override {
        // BARKOD is fixed. FIYAT is the price with a decimal comma, so 1234.5 gives "1234,5". Any
        // other field gives the name.
        return field == QLatin1String("BARKOD")  ? QStringLiteral("8690000000012")
               : field == QLatin1String("FIYAT") ? QString::number(price).replace('.', ',')
                                                 : name;
    }
    QVariant value(const QString& field) const override {
        // FIYAT keeps its numeric value; every other field is its display text.
        return field == QLatin1String("FIYAT") ? QVariant(price) : QVariant(displayText(field));
    }
    QString name = QString::fromUtf8("Zeytinyağı 1 L");
    double price = 1234.5;
    bool eof_ = false;
};

// The report layer alone: the template read from its file, prepared for an article row and
// written as a PDF file, without the database calls of the label; `article` may change the row
// before each label.
void reportLabelPdf(benchmark::State& state, const char* fr3Name,
                    const std::function<void(ArticleRow&, qsizetype)>& article) {
    // A new Report is made for each label, so each iteration includes loading the template,
    // preparing it and writing the PDF. row outlives all of them, because each report gets only
    // its address.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("label.pdf");
    const QString fr3 = QStringLiteral(PILVONEX_SOURCE_DIR "/demo/") + QLatin1String(fr3Name);
    ArticleRow row;
    qsizetype i = 0;
    for (auto _ : state) {
        if (article)
            article(row, i++);
        report::Report r;
        r.addRecordSource(&row);
        // Whenever the report asks for INDIRIMLIFIYAT, the callback gives it a fixed text.
        r.setOnGetValue([](const QString& name, QVariant& value) {
            if (name == QLatin1String("INDIRIMLIFIYAT"))
                value = QStringLiteral("1.080,00");
        });
        r.loadFromFile(fr3);
        r.prepare();
        r.exportPdf(pdf);
    }
}

void BM_ReportLabelPdf(benchmark::State& state) {
    // No article function, so every label prints the same row.
    reportLabelPdf(state, "indirim_etiketi.fr3", nullptr);
}

BENCHMARK(BM_ReportLabelPdf)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1000)
    ->Name("BM_ReportLabelPdf/1000_labels");

// The same for a different article on every label: names whose letters differ, so that the
// shapes and the fonts cut for the glyphs of one label rarely serve the next.
void BM_ReportLabelPdfOtherArticles(benchmark::State& state) {
    const QStringList words =
        QString::fromUtf8("Zeytinyağı Şeftali Kayısı Öğütülmüş Kahve Ünlü İncir Fındık Jöle "
                          "Vişne Böğürtlen Waffle Çikolata Peynir Xylitol Quinoa Domates Biber "
                          "Makarna Pirinç Ayçiçek Mısır Gözleme Kaşar Sucuk")
            .split(QLatin1Char(' '));
    // The list holds 25 words.
    const qsizetype n = words.size();
    reportLabelPdf(state, "raf_etiketi.fr3", [&](ArticleRow& row, qsizetype i) {
        // For i = 27 with n = 25: words[2] is "Kayısı", words[(1 + 27) % 25] = words[3] is
        // "Öğütülmüş", and 27 % 997 = 27. The name is "Kayısı Öğütülmüş 27 g" and the price is 1 +
        // 27 % 251 = 28.
        row.name = words[i % n] + QLatin1Char(' ') + words[(i / n + i) % n] + QLatin1Char(' ') +
                   QString::number(i % 997) + QStringLiteral(" g");
        row.price = 1.0 + static_cast<double>(i % 251);
    });
}

BENCHMARK(BM_ReportLabelPdfOtherArticles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1000)
    ->Name("BM_ReportLabelPdfOtherArticles/1000_labels");

// Registered twice: three repetitions with an iteration count left to the library, and one run of
// 1,000 labels that reports the memory growth.
BENCHMARK(BM_PrintReportLabel)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_PrintReportLabel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1000)
    ->Name("BM_PrintReportLabel/1000_labels");

} // namespace

const bench::Setup bench::setup{.windows = true};
