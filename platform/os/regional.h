#pragma once
#include <QChar>
#include <QString>

namespace os {

// The user's regional number, date and time settings.
struct RegionalSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy"); // Qt date pattern
    QString longTimeFormat = QStringLiteral("HH:mm:ss");    // Qt time pattern
};

// Settings read from the system locale (LANG / LC_* decide), unless overridden.
const RegionalSettings& regionalSettings();

// Reads the settings again (after a change of the system's settings).
void reloadRegionalSettings();

// Tests stand in for the system's settings until the override is cleared.
void setRegionalSettings(const RegionalSettings& settings);
void clearRegionalSettingsOverride();

// Turkish settings as Windows sets them for tr-TR.
RegionalSettings turkishRegionalSettings();

} // namespace os
