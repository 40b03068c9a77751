#pragma once
#include "platform/report/display_format.h"
#include "platform/report/page_source.h"
#include "platform/report/prepared_page.h"
#include "platform/report/print_target.h"
#include "platform/report/record_source.h"
#include "platform/report/report_error.h"
#include "platform/report/template.h"

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace report {

struct PrintOptions {
    QString printer = QStringLiteral("Default"); // a name that is not installed: default printer
    int copies = 1;
    bool showDialog = true;   // no dialog is ever shown; kept for callers
    bool showProgress = true; // likewise
};

// A ".fr3" report: a template, the record sources its expressions may see, and the pages built
// from them.
class Report : public PageSource {
  public:
    using GetValueHandler = std::function<void(const QString& varName, QVariant& value)>;

    Report();
    ~Report() override;
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Asked for names that are neither dataset fields nor system variables, with the name as
    // the template writes it; an answer is any valid QVariant.
    void setOnGetValue(GetValueHandler handler) { onGetValue_ = std::move(handler); }

    // Only these record sources are visible to the template, found by user name (letter case
    // ignored). The report does not own them.
    void addRecordSource(RecordSource* source);
    void clearRecordSources() { sources_.clear(); }
    const std::vector<RecordSource*>& recordSources() const { return sources_; }

    // Drops the template, the prepared pages and the print options.
    void clear();
    // Loads a template. A missing file is no error: the report is left empty and false
    // returned. A damaged template throws ReportError naming the file.
    bool loadFromFile(const QString& path);
    void loadFromData(const QByteArray& bytes, const QString& fileName);
    // The loaded template, or null.
    const Template* reportTemplate() const { return template_.get(); }

    PrintOptions& printOptions() { return printOptions_; }
    const PrintOptions& printOptions() const { return printOptions_; }
    QString printerName() const { return printOptions_.printer; }
    void setPrinterName(const QString& name) { printOptions_.printer = name; }
    // Uses the installed printer named in the print options; throws ReportError if there is
    // none of that name.
    void selectPrinter();

    // Number and date rules for output (default: the platform's regional settings).
    void setFormatSettings(const FormatSettings& settings) { formatSettings_ = settings; }

    // Builds the pages afresh from the template and the record sources' records.
    void prepare();
    // The prepared pages (none before prepare()).
    int pageCount() const override;
    QSizeF pageSizeMm(int index) const override;
    void renderPage(int index, QPainter& painter, double dpi) const override;
    // The prepared pages with every object's values, or null before prepare().
    const PreparedReport* prepared() const { return prepared_.get(); }
    // The name printed documents go by: the template's file name, "Pilvonex" without one.
    QString documentName() const;

    // A null image when the page is missing or would exceed 100 million pixels.
    QImage renderToImage(int index, double dpi) const;
    // Writes every prepared page into one PDF file; throws ReportError if it cannot.
    void exportPdf(const QString& path, int resolution = 600) const;

    // Sends the prepared pages (prepared now if they were not) to the print target: the one
    // set here, else the process-wide override, else the printer of the print options.
    void print();
    void setPrintTarget(std::shared_ptr<PrintTarget> target) { target_ = std::move(target); }
    // The printer name that print() hands to the target (empty: the default printer).
    QString targetPrinterName() const;

  private:
    std::shared_ptr<const Template> template_;
    std::vector<RecordSource*> sources_;
    GetValueHandler onGetValue_;
    PrintOptions printOptions_;
    std::optional<FormatSettings> formatSettings_;
    std::shared_ptr<const PreparedReport> prepared_;
    std::shared_ptr<PrintTarget> target_;
};

} // namespace report
