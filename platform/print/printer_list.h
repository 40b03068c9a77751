#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace print {

// Names of the installed printers (CUPS queues), in the one order that the main window,
// the settings dialog and report printing all use: case-insensitive alphabetical.
QStringList installedPrinterNames();

// Name of the system's default printer; empty when there is none.
QString defaultPrinterName();

// Tests replace the installed list; std::nullopt asks the system again.
// The default printer of an override is its first name.
void setPrinterListOverride(std::optional<QStringList> names);
inline void setPrinterListOverride(const QStringList& names) {
    setPrinterListOverride(std::optional<QStringList>(names));
}
inline void clearPrinterListOverride() {
    setPrinterListOverride(std::nullopt);
}

// Sets an override for the lifetime of the object.
class ScopedPrinterList {
  public:
    explicit ScopedPrinterList(QStringList names) { setPrinterListOverride(std::move(names)); }
    ~ScopedPrinterList() { setPrinterListOverride(std::nullopt); }
    ScopedPrinterList(const ScopedPrinterList&) = delete;
    ScopedPrinterList& operator=(const ScopedPrinterList&) = delete;
};

} // namespace print
