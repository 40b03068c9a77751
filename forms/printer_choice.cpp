#include "forms/printer_choice.h"

#include "core/untGeneral.h"
#include "platform/print/printer_list.h"

#include <QComboBox>

namespace {
QString readDb(const QString& key) {
    QString value;
    ReadIniValue(QStringLiteral("DB"), key, value);
    return value;
}
} // namespace

void loadStoredPrinterChoice(QComboBox* box) {
    box->clear();
    box->addItems(print::installedPrinterNames());
    box->setCurrentIndex(-1);
    if (box->count() == 0)
        return;
    const QString name = readDb(QStringLiteral("BARKODPRINTER"));
    if (name.isEmpty()) {
        const int index = StrToIntDef(readDb(QStringLiteral("BARKODPRINTERINDEX")), 0);
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    } else {
        box->setCurrentIndex(box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}
