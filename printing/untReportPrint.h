#pragma once
#include <QString>

namespace db {
class StoredProc;
}

// Prints one label through a ".fr3" report template on the printer at APrinterIndex, then
// closes both rows. AMsg is left empty.
void PrintReportLabel(const QString& AFileName, db::StoredProc& ARow, db::StoredProc& APromo,
                      int APrinterIndex, QString& AMsg);
