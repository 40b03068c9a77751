/*
 * Maps a backend's column-type name to the database layer's DataType, and holds the shared
 * time-out message text.
 */
#include "platform/db/types.h"

namespace db {

DataType dataTypeFromName(QStringView name) {
    // Lower-cased and cut at '(', so "NVARCHAR(50)" is tested as "nvarchar" and becomes Text.
    const QString n = name.trimmed().toString().toLower();
    const QString base = n.section(QLatin1Char('('), 0, 0).trimmed();
    // Checked first, so any name containing "int", such as "bigint" or "smallint", is Integer
    // before the later tests run.
    if (base.contains(QLatin1String("int")) || base == QLatin1String("integer"))
        return DataType::Integer;
    if (base == QLatin1String("decimal") || base == QLatin1String("numeric") ||
        base.contains(QLatin1String("money")))
        return DataType::Decimal;
    if (base == QLatin1String("float") || base == QLatin1String("real") ||
        base.contains(QLatin1String("double")))
        return DataType::Float;
    if (base == QLatin1String("bit") || base.startsWith(QLatin1String("bool")))
        return DataType::Boolean;
    // "datetime2" matches through startsWith. "date" and "time" must match exactly.
    if (base.startsWith(QLatin1String("datetime")) || base == QLatin1String("timestamp") ||
        base == QLatin1String("smalldatetime"))
        return DataType::DateTime;
    if (base == QLatin1String("date"))
        return DataType::Date;
    if (base == QLatin1String("time"))
        return DataType::Time;
    if (base.contains(QLatin1String("char")) || base.contains(QLatin1String("text")) ||
        base == QLatin1String("clob"))
        return DataType::Text;
    // Any name matching none of the tests, including an empty one, is Unknown.
    return DataType::Unknown;
}

QString commandTimeoutText(const QString& procName) {
    return QStringLiteral("Komut zaman aşımına uğradı: %1").arg(procName);
}

} // namespace db
