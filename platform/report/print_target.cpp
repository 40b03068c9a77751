#include "platform/report/print_target.h"

#include "platform/print/cups_job.h"
#include "platform/report/report.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <mutex>

namespace report {
namespace {

// The page as designed: its own width and height, never turned to portrait plus rotation.
QPageLayout pageLayout(QSizeF mm) {
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

ReportError cannotWrite(const QString& where) {
    return ReportError(QStringLiteral("Yazdırılamadı: %1 dosyasına yazılamıyor.").arg(where));
}

// Writes every prepared page, each in its own size, into one PDF.
void writePdf(const Report& report, QIODevice& out, int resolution, const QString& title,
              const QString& where) {
    QPdfWriter writer(&out);
    writer.setResolution(resolution);
    writer.setCreator(QStringLiteral("Pilvonex"));
    writer.setTitle(title);
    if (report.pageCount() > 0)
        writer.setPageLayout(pageLayout(report.pageSizeMm(0)));
    QPainter painter;
    if (!painter.begin(&writer))
        throw cannotWrite(where);
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0) {
            writer.setPageLayout(pageLayout(report.pageSizeMm(i)));
            writer.newPage();
        }
        report.renderPage(i, painter, resolution);
    }
    painter.end();
    // A full disk must not hand a cut PDF on as a label.
    auto* file = qobject_cast<QFileDevice*>(&out);
    if (file && (!file->flush() || file->error() != QFileDevice::NoError))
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
        writePdf(report, file, kResolution, title, file.fileName());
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
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw cannotWrite(path_);
        writePdf(report, file, resolution_, documentName(report), path_);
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
