/*
 * Field lookup by name and the behaviour every data set shares unless it overrides it: a
 * deleteRecord that always refuses, and the current record's field as text.
 */
#include "platform/grid/data_set.h"

#include "platform/db/types.h"

namespace grid {

// A linear scan that returns the first match, so with two fields whose names differ only in letter
// case the earlier one always wins.
int DataSet::fieldIndex(QStringView name) const {
    for (int i = 0; i < fieldCount(); ++i)
        if (fields_[static_cast<size_t>(i)]->fieldName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

DataField* DataSet::findField(QStringView name) {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : fields_[static_cast<size_t>(i)].get();
}

const DataField* DataSet::findField(QStringView name) const {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : fields_[static_cast<size_t>(i)].get();
}

DataField& DataSet::fieldByName(QStringView name) {
    if (DataField* f = findField(name))
        return *f;
    // The error names both the missing field and the data set's objectName.
    throw db::DbError(
        QStringLiteral("Alan bulunamadı: %1 (%2)").arg(name.toString(), objectName()));
}

// The base data set cannot delete; it pairs with canDelete returning false by default, and a
// subclass overrides both.
void DataSet::deleteRecord(int) {
    throw db::DbError(QStringLiteral("Kayıt silinemez: %1").arg(objectName()));
}

QString DataSet::currentText(QStringView fieldName) const {
    const int f = fieldIndex(fieldName);
    // An unknown field throws even when there is no current record, because the name is checked
    // first.
    if (f < 0)
        throw db::DbError(
            QStringLiteral("Alan bulunamadı: %1 (%2)").arg(fieldName.toString(), objectName()));
    const int r = currentRecord();
    // No current record gives an empty string without reading any value.
    if (r < 0)
        return {};
    return field(f).asString(value(r, f));
}

} // namespace grid
