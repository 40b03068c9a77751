/*
 * Gives the printer names as Qt reports them, unless a test list set through
 * setPrinterListOverride stands in their place until clearPrinterListOverride.
 */
#include "platform/print/printers.h"

#include <QPrinterInfo>
#include <optional>

namespace print {
namespace {
std::optional<QStringList>& overrideList() {
    static std::optional<QStringList> list;
    return list;
}
} // namespace

QStringList installedPrinterNames() {
    if (overrideList())
        return *overrideList();
    return QPrinterInfo::availablePrinterNames();
}

void setPrinterListOverride(const QStringList& names) {
    overrideList() = names;
}
void clearPrinterListOverride() {
    overrideList().reset();
}

} // namespace print
