/*
 * Fills a printer combo box from the installed-printer list and selects the stored choice, then
 * writes that choice back on request. Both functions share a dynamic property set on the box while
 * loading, which tells the storing side whether the list could be read at all.
 */
#include "forms/printer_choice.h"

#include "core/settings.h"
#include "core/untGeneral.h"
#include "platform/print/printer_list.h"

#include <QComboBox>

namespace {

// Set on the box while it holds a list that could not be read.
constexpr char kListUnread[] = "printerListUnread";

} // namespace

void loadStoredPrinterChoice(QComboBox* box) {
    const print::PrinterList printers = print::readInstalledPrinters();
    box->clear();
    box->addItems(printers.names);
    box->setProperty(kListUnread, !printers.read);
    // The selection is cleared first, because adding items to an empty combo box selects the first
    // one; without this, a name with no match would leave the first printer selected.
    box->setCurrentIndex(-1);
    if (box->count() == 0)
        return;
    const QString name = settings::read(settings::kBarkodPrinter);
    if (name.isEmpty()) {
        const int index = StrToIntDef(settings::read(settings::kBarkodPrinterIndex), 0);
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    } else {
        box->setCurrentIndex(box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

void storePrinterChoice(const QComboBox* box) {
    if (box->property(kListUnread).toBool())
        return;
    settings::write(settings::kBarkodPrinterIndex, QString::number(box->currentIndex()));
    settings::write(settings::kBarkodPrinter, box->currentText());
}
