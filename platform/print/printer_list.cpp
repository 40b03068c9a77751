#include "platform/print/printer_list.h"

#include <algorithm>
#include <cups/cups.h>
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

// The CUPS destinations, "name" or "name/instance"; the default's name through `defaultName`.
QStringList cupsDestinations(QString* defaultName) {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        if (dests[i].instance)
            name += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
        if (dests[i].is_default && defaultName)
            *defaultName = name;
        names << name;
    }
    cupsFreeDests(count, dests);
    return names;
}

} // namespace

QStringList installedPrinterNames() {
    {
        std::lock_guard lock(state().mutex);
        if (state().names)
            return *state().names;
    }
    QStringList names = cupsDestinations(nullptr);
    sortStable(names);
    return names;
}

QString defaultPrinterName() {
    {
        std::lock_guard lock(state().mutex);
        if (state().names)
            return state().names->isEmpty() ? QString() : state().names->first();
    }
    QString name;
    cupsDestinations(&name);
    return name;
}

void setPrinterListOverride(std::optional<QStringList> names) {
    std::lock_guard lock(state().mutex);
    state().names = std::move(names);
}

} // namespace print
