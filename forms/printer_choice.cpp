#include "forms/printer_choice.h"

#include "core/settings.h"
#include "core/untGeneral.h"
#include "platform/print/printer_list.h"

#include <QComboBox>

void loadStoredPrinterChoice(QComboBox* box) {
    box->clear();
    box->addItems(print::installedPrinterNames());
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
    settings::write(settings::kBarkodPrinterIndex, QString::number(box->currentIndex()));
    settings::write(settings::kBarkodPrinter, box->currentText());
}
