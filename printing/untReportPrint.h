#pragma once
#include <QString>
#include <QVariant>

namespace db {
class StoredProc;
}

// The discount texts of the last report label, answered to the template as "INDIRIMLIFIYAT"
// and "INDIRIMTUTARI".
extern QString IndirimliFiyat;
extern QString IndirimTutari;

// The report's value handler.
class TFr {
  public:
    void frxReportGetValue(const QString& VarName, QVariant& Value);
};

// Prints one label through a ".fr3" report template on the printer at APrinterIndex, then
// closes both rows. AMsg is left empty.
void PrintReportLabel(const QString& AFileName, db::StoredProc& ARow, db::StoredProc& APromo,
                      int APrinterIndex, QString& AMsg);
