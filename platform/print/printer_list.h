#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace print {

// The installed printers (CUPS queues), in the one order that the main window, the settings
// dialog and report printing all use: case-insensitive alphabetical. `read` is false when the
// print system could not be asked (its scheduler does not answer or refuses the question):
// the names are then empty, and that is not "no printer installed".
struct PrinterList {
    QStringList names;
    bool read = true;
};
PrinterList readInstalledPrinters();

// The names of readInstalledPrinters().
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
// Until the next override: the print system cannot be asked.
void setPrinterListUnreadable();

// Sets an override for the lifetime of the object.
class ScopedPrinterList {
  public:
    explicit ScopedPrinterList(QStringList names) { setPrinterListOverride(std::move(names)); }
    ~ScopedPrinterList() { setPrinterListOverride(std::nullopt); }
    ScopedPrinterList(const ScopedPrinterList&) = delete;
    ScopedPrinterList& operator=(const ScopedPrinterList&) = delete;
};

} // namespace print
