#pragma once
#include <QString>
#include <QVariant>

namespace grid {

enum class FieldType { AutoInc, Integer, String, Float, Bcd, FmtBcd, Boolean, DateTime };

// One field of a data set with its display properties. Display widths are pixels.
struct DataField {
    QString fieldName;
    FieldType dataType = FieldType::String;
    int size = 0; // text length for strings, decimals for decimal fields, otherwise 0
    int precision = 0;
    bool readOnly = false;
    int tag = 0;
    QString displayLabel;
    int displayWidth = 64;
    bool visible = true;
    QString displayFormat; // numbers only, e.g. "0,.##0"

    DataField() = default;
    DataField(const QString& name, FieldType type, int fieldSize = 0)
        : fieldName(name), dataType(type), size(fieldSize) {}

    // The label, or the field name where there is none.
    QString displayName() const { return displayLabel.isEmpty() ? fieldName : displayLabel; }
    bool isNumeric() const;

    // A value as this field holds it; null stays null. Throws db::DbError when the field
    // cannot take it.
    QVariant convert(const QVariant& value) const;
    // The value as text, by the platform's field rules (null is the empty text).
    QString asString(const QVariant& value) const;
    // The text shown in a grid: numbers with a display format are formatted with it.
    QString displayText(const QVariant& value) const;
};

} // namespace grid
