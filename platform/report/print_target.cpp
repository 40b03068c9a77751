#include "platform/report/print_target.h"

#include "platform/report/pdf_writer.h"
#include "platform/report/report.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <mutex>

namespace report {
namespace {

QPageLayout pageLayout(QSizeF mm) {
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
}

// Paints every page on a paged device whose layout follows each page.
template <class Device>
void paintPages(const Report& report, Device& device, double dpi, const QString& where) {
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("Yazdırılamadı: %1").arg(where));
    for (int i = 0; i < report.pageCount(); ++i) {
        if (i > 0) {
            device.setPageLayout(pageLayout(report.pageSizeMm(i)));
            device.newPage();
        }
        report.renderPage(i, painter, dpi);
    }
    painter.end();
}

class SystemPrinterTarget : public PrintTarget {
  public:
    void print(const Report& report, const QString& printerName, int copies) override {
        if (report.pageCount() == 0)
            return;
        QPrinter printer(QPrinter::HighResolution);
        if (!printerName.isEmpty())
            printer.setPrinterName(printerName);
        if (!printer.isValid()) {
            throw ReportError(
                printerName.isEmpty()
                    ? QStringLiteral("Kullanılabilir yazıcı yok")
                    : QStringLiteral("\"%1\" yazıcısı kullanılamıyor").arg(printerName));
        }
        printer.setFullPage(true);
        printer.setCopyCount(std::max(copies, 1));
        if (const Template* t = report.reportTemplate())
            printer.setDocName(QFileInfo(t->fileName).fileName());
        printer.setPageLayout(pageLayout(report.pageSizeMm(0)));
        paintPages(report, printer, printer.resolution(),
                   printerName.isEmpty() ? QStringLiteral("the default printer")
                                         : QStringLiteral("printer \"%1\"").arg(printerName));
    }
};

class PdfFileTarget : public PrintTarget {
  public:
    PdfFileTarget(QString path, int resolution) : path_(std::move(path)), resolution_(resolution) {}

    void print(const Report& report, const QString&, int) override {
        const QByteArray pdf = pdfDocument(report, resolution_);
        // Written over the old bytes and cut to size: emptying a file first makes ext4 flush it.
        QFile file(path_);
        if (!file.open(QIODevice::ReadWrite) || file.write(pdf) != pdf.size() ||
            !file.resize(pdf.size()) || !file.flush())
            throw ReportError(QStringLiteral("Yazdırılamadı: %1").arg(path_));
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
    return std::make_shared<SystemPrinterTarget>();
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
