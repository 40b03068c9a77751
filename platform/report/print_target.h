#pragma once
#include <QString>
#include <memory>

namespace report {

class PageSource;

// Where printed pages go.
class PrintTarget {
  public:
    virtual ~PrintTarget() = default;
    // Sends the pages as one document; documentName is the title a queue shows it by,
    // printerName is empty for the system's default printer. Throws ReportError (Turkish text)
    // when the pages reach no printer.
    virtual void print(const PageSource& pages, const QString& documentName,
                       const QString& printerName, int copies) = 0;
};

// A CUPS queue: the pages as a PDF, each page in its own size and unrotated, handed to the
// queue of that name (the CUPS default destination for an empty name); pages that differ in
// size go as one job per run of pages of one size. Succeeds only when CUPS has created every
// job.
std::shared_ptr<PrintTarget> systemPrinterTarget();
// A PDF file at path, whatever the printer name.
std::shared_ptr<PrintTarget> pdfFileTarget(const QString& path, int resolution = 600);

// Sends every report's pages to `target` instead of the printers (tests); null undoes it.
void setPrintTargetOverride(std::shared_ptr<PrintTarget> target);
std::shared_ptr<PrintTarget> printTargetOverride();

} // namespace report
