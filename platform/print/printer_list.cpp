#include "platform/print/printer_list.h"

#include <QPrinterInfo>
#include <algorithm>
#include <mutex>

namespace print {
namespace {

struct OverrideState {
    std::mutex mutex;
    std::optional<QStringList> names;
};

OverrideState& state() {
    static OverrideState s;
    return s;
}

void sortStable(QStringList& names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int ci = QString::compare(a, b, Qt::CaseInsensitive);
        return ci != 0 ? ci < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
}

} // namespace

QStringList installedPrinterNames() {
    {
        std::lock_guard lock(state().mutex);
        if (state().names)
            return *state().names;
    }
    QStringList names = QPrinterInfo::availablePrinterNames();
    sortStable(names);
    return names;
}

QString defaultPrinterName() {
    {
        std::lock_guard lock(state().mutex);
        if (state().names)
            return state().names->isEmpty() ? QString() : state().names->first();
    }
    return QPrinterInfo::defaultPrinterName();
}

void setPrinterListOverride(std::optional<QStringList> names) {
    std::lock_guard lock(state().mutex);
    state().names = std::move(names);
}

} // namespace print
