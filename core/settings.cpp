/*
 * Turns a Key's section and name into strings for ReadIniValue and WriteIniValue; reads start from
 * empty.
 */
#include "core/settings.h"

#include "core/untGeneral.h"

namespace settings {

QString read(Key key) {
    QString value;
    ReadIniValue(key.section.toString(), key.name.toString(), value);
    return value;
}

void write(Key key, const QString& value) {
    WriteIniValue(key.section.toString(), key.name.toString(), value);
}

} // namespace settings
