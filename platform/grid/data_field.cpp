/*
 * Converts and formats values for a grid field. Each FieldType is mapped to the database layer's
 * DataType, and the db conversions are reused, so grid cells follow the same text and number rules
 * as stored-procedure fields. convert brings incoming values into the variant kinds the field
 * holds, and displayText adds the field's numeric display format.
 */
#include "platform/grid/data_field.h"

#include "platform/db/stored_proc.h"
#include "platform/os/numformat.h"

#include <QDateTime>

namespace grid {
namespace {

// AutoInc shares Integer's rules, and both decimal kinds use Decimal. A value outside the enum
// falls through to Unknown.
db::DataType storedType(FieldType type) {
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return db::DataType::Integer;
    case FieldType::String:
        return db::DataType::Text;
    case FieldType::Float:
        return db::DataType::Float;
    case FieldType::Bcd:
    case FieldType::FmtBcd:
        return db::DataType::Decimal;
    case FieldType::Boolean:
        return db::DataType::Boolean;
    case FieldType::DateTime:
        return db::DataType::DateTime;
    }
    return db::DataType::Unknown;
}

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

} // namespace

bool DataField::isNumeric() const {
    switch (dataType) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Bcd:
    case FieldType::FmtBcd:
        return true;
    default:
        return false;
    }
}

QVariant DataField::convert(const QVariant& value) const {
    if (isNull(value))
        return {};
    const db::DataType type = storedType(dataType);
    switch (dataType) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        // Integers are stored as qlonglong, one of the variant kinds the database rows hold.
        return qlonglong(db::valueToInteger(value, type, fieldName));
    case FieldType::Float:
    case FieldType::Bcd:
    case FieldType::FmtBcd:
        return db::valueToFloat(value, type, fieldName);
    case FieldType::Boolean:
        return db::valueToBoolean(value, type, fieldName);
    case FieldType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        // A plain date becomes a date-time at midnight. Text must parse as ISO 8601, otherwise the
        // field rejects it.
        if (value.typeId() == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        if (const QDateTime dt = QDateTime::fromString(value.toString(), Qt::ISODate); dt.isValid())
            return dt;
        throw db::DbError(QStringLiteral("'%1' geçerli bir tarih değil (alan: %2)")
                              .arg(value.toString(), fieldName));
    case FieldType::String: {
        QString text = db::valueToString(value, type);
        // A string field holds at most its size.
        if (size > 0 && text.size() > size)
            text.truncate(size);
        return text;
    }
    }
    return value;
}

QString DataField::asString(const QVariant& value) const {
    return db::valueToString(value, storedType(dataType));
}

QString DataField::displayText(const QVariant& value) const {
    if (isNull(value))
        return {};
    // Numeric values go through valueToFloat even for integer fields, so text holding a number
    // formats as well. Fields without a format fall back to asString.
    if (isNumeric() && !displayFormat.isEmpty())
        return os::formatFloat(db::valueToFloat(value, storedType(dataType), fieldName),
                               displayFormat);
    return asString(value);
}

} // namespace grid
