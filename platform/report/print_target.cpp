#include "platform/report/print_target.h"

#include "platform/print/cups_job.h"
#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <mutex>

namespace report {
namespace {

ReportError cannotWrite(const QString& where) {
    return ReportError(QStringLiteral("Yazdırılamadı: %1 dosyasına yazılamıyor.").arg(where));
}

// Every prepared page, each in its own size and unrotated, as one PDF written over the file's old
// bytes and cut to size (emptying a file first makes ext4 flush it). A full disk must not hand a
// cut PDF on as a label.
void writePdf(const Report& report, QFileDevice& file, int resolution, const QString& where) {
    const QByteArray pdf = pdfDocument(report, resolution);
    if (file.write(pdf) != pdf.size() || !file.resize(pdf.size()) || !file.flush() ||
        file.error() != QFileDevice::NoError)
        throw cannotWrite(where);
}

QString documentName(const Report& report) {
    const Template* t = report.reportTemplate();
    return t ? QFileInfo(t->fileName).fileName() : QStringLiteral("Pilvonex");
}

class CupsPrinterTarget : public PrintTarget {
  public:
    void print(const Report& report, const QString& printerName, int copies) override {
        if (report.pageCount() == 0)
            return;
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/pilvonex-XXXXXX.pdf"));
        if (!file.open())
            throw ReportError(QStringLiteral("Yazdırılamadı: geçici dosya açılamıyor (%1).")
                                  .arg(QDir::tempPath()));
        const QString title = documentName(report);
        writePdf(report, file, kResolution, file.fileName());
        file.close();
        const print::JobResult job = print::submitPdfJob(
            {printerName, file.fileName(), title, report.pageSizeMm(0), std::max(copies, 1)});
        if (!job.ok())
            throw ReportError(QStringLiteral("Yazdırılamadı: ") + job.error);
    }

  private:
    static constexpr int kResolution = 600;
};

class PdfFileTarget : public PrintTarget {
  public:
    PdfFileTarget(QString path, int resolution) : path_(std::move(path)), resolution_(resolution) {}

    void print(const Report& report, const QString&, int) override {
        QFile file(path_);
        if (!file.open(QIODevice::ReadWrite))
            throw cannotWrite(path_);
        writePdf(report, file, resolution_, path_);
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
