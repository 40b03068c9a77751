/*
 * Keeps the regional settings in a single cache built from the system locale on first use. A test
 * override is stored apart from the cache, so reloadRegionalSettings keeps the override until
 * clearRegionalSettingsOverride removes it.
 */
#include "platform/os/regional.h"

#include <QLocale>
#include <optional>

namespace os {
namespace {

RegionalSettings fromSystem() {
    const QLocale loc = QLocale::system();
    RegionalSettings s;
    const QString dec = loc.decimalPoint();
    const QString grp = loc.groupSeparator();
    // Only the first character of each separator is kept; an empty one leaves the default in
    // place.
    if (!dec.isEmpty())
        s.decimalSeparator = dec.at(0);
    if (!grp.isEmpty())
        s.thousandSeparator = grp.at(0);
    QString date = loc.dateFormat(QLocale::ShortFormat);
    // Windows short dates write day and month with two digits.
    if (!date.contains(QLatin1String("dd")))
        date.replace(QLatin1Char('d'), QLatin1String("dd"));
    if (!date.contains(QLatin1String("MM")))
        date.replace(QLatin1Char('M'), QLatin1String("MM"));
    if (date.contains(QLatin1String("yyyy")) == false)
        date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    s.shortDateFormat = date;
    QString time = loc.timeFormat(QLocale::LongFormat);
    // Qt's long time adds the time zone; the Windows long time has none.
    time.remove(QLatin1Char('t'));
    s.longTimeFormat = time.trimmed();
    return s;
}

std::optional<RegionalSettings>& overridden() {
    static std::optional<RegionalSettings> s;
    return s;
}

RegionalSettings& current() {
    static RegionalSettings s = fromSystem();
    return s;
}

} // namespace

const RegionalSettings& regionalSettings() {
    return current();
}

void reloadRegionalSettings() {
    current() = overridden() ? *overridden() : fromSystem();
}

void setRegionalSettings(const RegionalSettings& settings) {
    overridden() = settings;
    current() = settings;
}

void clearRegionalSettingsOverride() {
    overridden().reset();
    reloadRegionalSettings();
}

RegionalSettings turkishRegionalSettings() {
    RegionalSettings s;
    s.decimalSeparator = QLatin1Char(',');
    s.thousandSeparator = QLatin1Char('.');
    s.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.longTimeFormat = QStringLiteral("HH:mm:ss");
    return s;
}

} // namespace os
