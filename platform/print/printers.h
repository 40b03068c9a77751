#pragma once
#include <QStringList>

namespace print {

// Names of the installed printers (CUPS queues), in the one order that every window and the
// report path share.
QStringList installedPrinterNames();

// Tests fix the list; std::nullopt-like reset through clearPrinterListOverride().
void setPrinterListOverride(const QStringList& names);
void clearPrinterListOverride();

} // namespace print
