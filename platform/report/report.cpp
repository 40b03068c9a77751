/*
 * Keeps a template, the record sources it may see, print options and the prepared pages in one
 * object. Loading a template replaces the old one, drops the prepared pages and resets the
 * options, then takes the printer and copy count from the template. prepare() builds the pages
 * once with buildPages. Page counts, sizes and rendering read only those prepared pages. print()
 * hands them to the first print target it finds.
 */
#include "platform/report/report.h"

#include "platform/print/printer_list.h"
#include "platform/report/band_layout.h"
#include "platform/report/fr3_reader.h"
#include "platform/report/page_renderer.h"

#include <QFileInfo>
#include <QPainter>
#include <cmath>

namespace report {
namespace {

// A4 at 600 dpi is 4961 x 7016 px, about 35 million pixels, so it renders; at 1200 dpi it is about
// 139 million, so it gives a null image.
constexpr double kMaxImagePixels = 100e6;

} // namespace

Report::Report() = default;
Report::~Report() = default;

void Report::addRecordSource(RecordSource* source) {
    // Sources are compared by pointer, so adding the same object twice, or a null, changes
    // nothing.
    if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void Report::clear() {
    template_.reset();
    prepared_.reset();
    printOptions_ = PrintOptions{};
}

bool Report::loadFromFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        clear();
        return false;
    }
    // The file is read before clear(), so if reading throws, the earlier template and pages stay
    // in place.
    auto t = readTemplateFile(path);
    clear();
    // Without a printer name in the template, the printer stays "Default" from clear().
    if (t->hasPrinterName)
        printOptions_.printer = t->printerName;
    printOptions_.copies = t->copies;
    template_ = std::move(t);
    return true;
}

void Report::loadFromData(const QByteArray& bytes, const QString& fileName) {
    auto t = readTemplate(bytes, fileName);
    clear();
    if (t->hasPrinterName)
        printOptions_.printer = t->printerName;
    printOptions_.copies = t->copies;
    template_ = std::move(t);
}

void Report::selectPrinter() {
    const QString name = printOptions_.printer;
    // This only checks that the printer is installed; the print options are not changed.
    if (!print::installedPrinterNames().contains(name))
        throw ReportError(QStringLiteral("\"%1\" yazıcısı yüklü değil").arg(name));
}

QString Report::targetPrinterName() const {
    const QString name = printOptions_.printer;
    // A name that is not installed, such as "Default", becomes empty, which means the default
    // printer.
    return print::installedPrinterNames().contains(name) ? name : QString();
}

void Report::prepare() {
    // Dropping the pages first means that with no template pageCount() becomes 0.
    prepared_.reset();
    if (!template_)
        return;
    LayoutInput in;
    in.source = template_;
    in.sources = sources_;
    in.onGetValue = onGetValue_;
    // Unless settings were set, the system's settings are read again on each prepare().
    in.settings = formatSettings_ ? *formatSettings_ : FormatSettings::fromSystem();
    prepared_ = std::make_shared<const PreparedReport>(buildPages(in));
}

int Report::pageCount() const {
    return prepared_ ? static_cast<int>(prepared_->pages.size()) : 0;
}

QSizeF Report::pageSizeMm(int index) const {
    if (index < 0 || index >= pageCount())
        return {};
    return prepared_->pages[static_cast<size_t>(index)].paperSize;
}

void Report::renderPage(int index, QPainter& painter, double dpi) const {
    if (index < 0 || index >= pageCount())
        return;
    renderPreparedPage(prepared_->pages[static_cast<size_t>(index)], painter, dpi);
}

QImage Report::renderToImage(int index, double dpi) const {
    const QSizeF mm = pageSizeMm(index);
    if (mm.isEmpty() || dpi <= 0)
        return {};
    const double w = std::max(1.0, std::round(mm.width() / 25.4 * dpi));
    const double h = std::max(1.0, std::round(mm.height() / 25.4 * dpi));
    if (w * h > kMaxImagePixels)
        return {};
    QImage image(QSize(static_cast<int>(w), static_cast<int>(h)), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    // At 600 dpi this is 600 / 0.0254 = 23622 dots per metre.
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    QPainter painter(&image);
    renderPage(index, painter, dpi);
    return image;
}

QString Report::documentName() const {
    return template_ ? QFileInfo(template_->fileName).fileName() : QStringLiteral("Pilvonex");
}

void Report::exportPdf(const QString& path, int resolution) const {
    pdfFileTarget(path, resolution)->print(*this, documentName(), QString(), printOptions_.copies);
}

void Report::print() {
    // Pages that were already prepared are printed as they are, even if the records have changed
    // since.
    if (!prepared_)
        prepare();
    if (pageCount() == 0)
        return;
    std::shared_ptr<PrintTarget> target = target_;
    if (!target)
        target = printTargetOverride();
    if (!target)
        target = systemPrinterTarget();
    target->print(*this, documentName(), targetPrinterName(), printOptions_.copies);
}

} // namespace report
