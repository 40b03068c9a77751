#include "platform/report/print_target.h"

#include "platform/print/cups_job.h"
#include "platform/report/page_source.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/report_error.h"

#include <QDir>
#include <QTemporaryFile>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace report {
namespace {

ReportError cannotWrite(const QString& where) {
    return ReportError(QStringLiteral("Yazdırılamadı: %1 dosyasına yazılamıyor.").arg(where));
}

// Every page, each in its own size and unrotated, as one PDF written over the file's old bytes
// and cut to size (emptying a file first makes ext4 flush it). A full disk must not hand a cut
// PDF on as a label.
void writePdf(const PageSource& pages, QFileDevice& file, int resolution, const QString& where) {
    const QByteArray pdf = pdfDocument(pages, resolution);
    if (file.write(pdf) != pdf.size() || !file.resize(pdf.size()) || !file.flush() ||
        file.error() != QFileDevice::NoError)
        throw cannotWrite(where);
}

// The media of two pages are the same to a hundredth of a millimetre.
bool sameSize(const QSizeF& a, const QSizeF& b) {
    return std::lround(a.width() * 100) == std::lround(b.width() * 100) &&
           std::lround(a.height() * 100) == std::lround(b.height() * 100);
}

class CupsPrinterTarget : public PrintTarget {
  public:
    void print(const PageSource& pages, const QString& title, const QString& printerName,
               int copies) override {
        const int pageCount = pages.pageCount();
        if (pageCount == 0)
            return;
        // A CUPS job has one media for all its pages: each run of pages of one size is a job
        // of its own, so that no page is turned or scaled onto another page's media.
        std::vector<int> runStarts;
        for (int i = 0; i < pageCount; ++i)
            if (i == 0 || !sameSize(pages.pageSizeMm(i), pages.pageSizeMm(i - 1)))
                runStarts.push_back(i);
        const int runs = static_cast<int>(runStarts.size());
        std::vector<std::unique_ptr<QTemporaryFile>> files;
        std::vector<print::PdfJob> jobs;
        for (int k = 0; k < runs; ++k) {
            const int first = runStarts[k];
            const int count = (k + 1 < runs ? runStarts[k + 1] : pageCount) - first;
            auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                         QStringLiteral("/pilvonex-XXXXXX.pdf"));
            if (!file->open())
                throw ReportError(QStringLiteral("Yazdırılamadı: geçici dosya açılamıyor (%1).")
                                      .arg(QDir::tempPath()));
            writePdf(PageRun(pages, first, count), *file, kResolution, file->fileName());
            file->close();
            // Titles of their own: a queue that files documents by title keeps each run.
            jobs.push_back(
                {printerName, file->fileName(),
                 runs == 1 ? title : QStringLiteral("%1 (%2/%3)").arg(title).arg(k + 1).arg(runs),
                 pages.pageSizeMm(first), std::max(copies, 1)});
            files.push_back(std::move(file));
        }
        const print::JobResult job = print::submitPdfJobs(jobs);
        if (!job.ok())
            throw ReportError(QStringLiteral("Yazdırılamadı: ") + job.error);
    }

  private:
    static constexpr int kResolution = 600;
};

class PdfFileTarget : public PrintTarget {
  public:
    PdfFileTarget(QString path, int resolution) : path_(std::move(path)), resolution_(resolution) {}

    void print(const PageSource& pages, const QString&, const QString&, int) override {
        QFile file(path_);
        if (!file.open(QIODevice::ReadWrite))
            throw cannotWrite(path_);
        writePdf(pages, file, resolution_, path_);
    }

  private:
    QString path_;
    int resolution_;
};

std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<PrintTarget>& overrideTarget() {
    static std::shared_ptr<PrintTarget> t;
    return t;
}

} // namespace

std::shared_ptr<PrintTarget> systemPrinterTarget() {
    return std::make_shared<CupsPrinterTarget>();
}

std::shared_ptr<PrintTarget> pdfFileTarget(const QString& path, int resolution) {
    return std::make_shared<PdfFileTarget>(path, std::clamp(resolution, 72, 2400));
}

void setPrintTargetOverride(std::shared_ptr<PrintTarget> target) {
    std::lock_guard lock(overrideMutex());
    overrideTarget() = std::move(target);
}

std::shared_ptr<PrintTarget> printTargetOverride() {
    std::lock_guard lock(overrideMutex());
    return overrideTarget();
}

} // namespace report
