#include "printing/untReportPrint.h"

#include "platform/db/stored_proc.h"

// Placeholder until the report layer is in: the label is not drawn.
void PrintReportLabel(const QString& /*AFileName*/, db::StoredProc& ARow, db::StoredProc& APromo,
                      int /*APrinterIndex*/, QString& AMsg) {
    AMsg.clear();
    ARow.close();
    APromo.close();
}
