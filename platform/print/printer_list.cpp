/*
 * Lists the CUPS destinations, sorted, and names the default one, unless a test override set here
 * is present. The override lives in a function-local static behind a mutex. readInstalledPrinters
 * and defaultPrinterName check it first; setPrinterListOverride and setPrinterListUnreadable
 * replace it. An override is returned as given, not sorted, and its default is its first name.
 */
#include "platform/print/printer_list.h"

#include <algorithm>
#include <cups/cups.h>
#include <mutex>

namespace print {
namespace {

struct OverrideState {
    std::mutex mutex;
    std::optional<PrinterList> list;
};

OverrideState& state() {
    static OverrideState s;
    return s;
}

// Case-insensitive order, with ties broken case-sensitively so the result is fixed: "hp",
// "Brother", "HP" becomes "Brother", "HP", "hp".
void sortStable(QStringList& names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int ci = QString::compare(a, b, Qt::CaseInsensitive);
        return ci != 0 ? ci < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
}

// The CUPS destinations, "name" or "name/instance"; the default's name through `defaultName`.
PrinterList cupsDestinations(QString* defaultName) {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    PrinterList list;
    if (count == 0) {
        // A scheduler with no queues answers "not found"; one that cannot be reached gives
        // "service unavailable", and a refusal an error of its own.
        const ipp_status_t status = cupsLastError();
        // Only a call that found no destination can mark the list unread; any destination at all
        // leaves read true.
        list.read =
            status < IPP_STATUS_REDIRECTION_OTHER_SITE || status == IPP_STATUS_ERROR_NOT_FOUND;
    }
    QStringList& names = list.names;
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        if (dests[i].instance)
            name += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
        // Filled only when the caller asks; with several marked defaults the last one wins.
        if (dests[i].is_default && defaultName)
            *defaultName = name;
        names << name;
    }
    // The names were copied into QStrings above, so freeing the CUPS array here leaves them
    // intact.
    cupsFreeDests(count, dests);
    return list;
}

} // namespace

PrinterList readInstalledPrinters() {
    {
        std::lock_guard lock(state().mutex);
        if (state().list)
            return *state().list;
    }
    // The default is not wanted here, and the names are sorted only on this path, not for an
    // override.
    PrinterList list = cupsDestinations(nullptr);
    sortStable(list.names);
    return list;
}

QStringList installedPrinterNames() {
    return readInstalledPrinters().names;
}

QString defaultPrinterName() {
    {
        std::lock_guard lock(state().mutex);
        if (state().list)
            return state().list->names.isEmpty() ? QString() : state().list->names.first();
    }
    QString name;
    // The list is dropped; the name stays empty when there is no default or the scheduler cannot
    // be read.
    cupsDestinations(&name);
    return name;
}

void setPrinterListOverride(std::optional<QStringList> names) {
    std::lock_guard lock(state().mutex);
    if (names)
        state().list = PrinterList{std::move(*names), true};
    else
        state().list.reset();
}

void setPrinterListUnreadable() {
    std::lock_guard lock(state().mutex);
    // Empty and unread, so callers can tell it from an override with no names.
    state().list = PrinterList{{}, false};
}

} // namespace print
