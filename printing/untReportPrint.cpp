/*
 * Prints a label from a report template. The promotion row's discount amounts are first formatted
 * into the two globals. The report's get-value callback answers them through TFr, and the article
 * row is offered to the template as the record source "dsBarkod". The template is then loaded, a
 * printer is chosen by index, and the report is prepared and printed. RowsCloser closes both rows
 * on every exit, exceptions included.
 */
#include "printing/untReportPrint.h"

#include "core/untGeneral.h"
#include "platform/db/stored_proc.h"
#include "platform/print/printer_list.h"
#include "platform/report/record_source.h"
#include "platform/report/report.h"
#include "platform/ui/message_box.h"
#include "printing/print_error.h"

#include <QFileInfo>
#include <memory>

QString IndirimliFiyat;
QString IndirimTutari;

// Any other name leaves Value untouched, so the report resolves it on its own.
void TFr::frxReportGetValue(const QString& VarName, QVariant& Value) {
    if (VarName == QLatin1String("INDIRIMLIFIYAT"))
        Value = IndirimliFiyat;
    if (VarName == QLatin1String("INDIRIMTUTARI"))
        Value = IndirimTutari;
}

namespace {

// The open article row as the report's record source.
class StoredProcSource : public report::RecordSource {
  public:
    // Holds only a reference, so the caller's procedure must outlive the source; moving through
    // the source moves the caller's own cursor.
    StoredProcSource(db::StoredProc& proc, const QString& userName)
        : report::RecordSource(userName), proc_(proc) {}
    int recordCount() const override { return proc_.recordCount(); }
    void first() override { proc_.first(); }
    void next() override { proc_.next(); }
    bool eof() const override { return proc_.eof(); }
    // Converts the pointer from findField to true when the field exists.
    bool hasField(const QString& field) const override { return proc_.findField(field); }
    QString displayText(const QString& field) const override {
        return proc_.fieldByName(field).asString();
    }
    QVariant value(const QString& field) const override { return proc_.fieldByName(field).value(); }

  private:
    db::StoredProc& proc_;
};

// Closes both rows however the label ends.
struct RowsCloser {
    db::StoredProc& row;
    db::StoredProc& promo;
    ~RowsCloser() {
        row.close();
        promo.close();
    }
};

} // namespace

void PrintReportLabel(const QString& AFileName, db::StoredProc& ARow, db::StoredProc& APromo,
                      int APrinterIndex, QString& AMsg) {
    AMsg.clear();
    // Declared before the report objects, so on an exception the report, handler and source are
    // destroyed before the rows are closed.
    const RowsCloser closer{ARow, APromo};

    // Discount texts of this label
    IndirimliFiyat = FormatAmount(APromo.fieldByName(u"INDIRIMLIFIYAT").asFloat());
    IndirimTutari = FormatAmount(APromo.fieldByName(u"INDIRIMTUTARI").asFloat());

    // Report, handler and the article row as "dsBarkod"
    auto frxReport = std::make_unique<report::Report>();
    auto fr = std::make_unique<TFr>();
    // The callback keeps only a raw pointer to the handler.
    frxReport->setOnGetValue([h = fr.get()](const QString& name, QVariant& value) {
        h->frxReportGetValue(name, value);
    });
    // The report receives a raw pointer while adapter keeps ownership; clearing the sources first
    // leaves "dsBarkod" as the only one.
    auto adapter = std::make_unique<StoredProcSource>(ARow, QStringLiteral("dsBarkod"));
    frxReport->clearRecordSources();
    frxReport->clear();
    frxReport->addRecordSource(adapter.get());

    // Template
    if (QFileInfo(AFileName).isFile())
        frxReport->loadFromFile(AFileName);
    else
        widgets::showPlainMessage(AFileName + QStringLiteral(" Bulunamadı."));

    // Printer
    const QStringList printers = print::installedPrinterNames();
    // With no installed printers the selection is skipped and the report keeps the printer it
    // already has.
    if (!printers.isEmpty()) {
        try {
            // Example: with three printers, index 3 throws "(3)". The throw is caught just below,
            // so the error is shown and printing goes on with the current printer.
            if (APrinterIndex < 0 || APrinterIndex >= printers.size())
                throw PrintError(
                    QStringLiteral("Liste indeksi sınırların dışında (%1)").arg(APrinterIndex));
            const QString name = printers.at(APrinterIndex);
            // The printer is re-selected only when the name actually changes.
            if (frxReport->printerName() != name) {
                frxReport->setPrinterName(name);
                frxReport->selectPrinter();
            }
        } catch (const std::exception& e) {
            widgets::showPlainMessage(
                QStringLiteral("Barkod Basımında Hata : ") + QString::fromUtf8(e.what()) +
                QStringLiteral("\r\nLütfen Yönetim Programından Barkod Yazıcı Seçimini Kontrol "
                               "Ediniz.!"));
        }
    }

    // Prepare and print without dialog or progress
    frxReport->prepare();
    // Set after prepare and before print, so print runs with no dialog or progress display.
    frxReport->printOptions().showDialog = false;
    frxReport->printOptions().showProgress = false;
    frxReport->print();

    // Release in order; the rows are closed on the way out
    fr.reset();
    adapter.reset();
    frxReport.reset();
}
