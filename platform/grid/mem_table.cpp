/*
 * An in-memory data set. createDataSet turns the field definitions into fields and opens the table
 * empty; records are then built one at a time through append, setValue and post. records_ holds
 * one vector of values per record, indexed by field, and pending_ holds the record being appended.
 * Each change goes out as DataSet signals, the row signal always before currentRecordChanged, so a
 * grid model already has the row when the view moves to it.
 */
#include "platform/grid/mem_table.h"

#include "platform/db/types.h"

namespace grid {

void MemTable::addFieldDef(const QString& name, FieldType dataType, int size) {
    fieldDefs_.push_back({name, dataType, size});
}

void MemTable::createDataSet() {
    // close drops old records and any pending record before the fields change; on an open table it
    // emits dataReset, so a rebuild resets twice.
    close();
    // Fields are rebuilt from the definitions each time, so changed definitions take effect only
    // at the next createDataSet.
    fields_.clear();
    for (const FieldDef& d : fieldDefs_)
        fields_.push_back(std::make_unique<DataField>(d.name, d.dataType, d.size));
    active_ = true;
    emit dataReset();
}

void MemTable::close() {
    const bool wasActive = active_;
    active_ = false;
    records_.clear();
    cancel();
    current_ = -1;
    if (wasActive)
        emit dataReset();
}

void MemTable::append() {
    if (!active_)
        throw db::DbError(QStringLiteral("Veri kümesi kapalı: %1").arg(objectName()));
    // One empty value per field; this replaces any record appended and not posted.
    pending_.assign(fields_.size(), QVariant());
    appending_ = true;
}

void MemTable::setValue(int field, const QVariant& value) {
    if (!appending_)
        throw db::DbError(
            QStringLiteral("Veri kümesi ekleme durumunda değil: %1").arg(objectName()));
    // The field converts the value to its type before it is stored.
    pending_.at(static_cast<size_t>(field)) = this->field(field).convert(value);
}

void MemTable::post() {
    if (!appending_)
        return;
    records_.push_back(std::move(pending_));
    pending_.clear();
    appending_ = false;
    // The posted record is the last one; insertion is signalled before the current record moves to
    // it.
    const int row = recordCount() - 1;
    emit recordsInserted(row, row);
    current_ = row;
    emit currentRecordChanged(row);
}

void MemTable::cancel() {
    pending_.clear();
    appending_ = false;
}

bool MemTable::locate(QStringView fieldName, const QVariant& value, Qt::CaseSensitivity cs) {
    const int f = fieldIndex(fieldName);
    if (f < 0)
        throw db::DbError(
            QStringLiteral("Alan bulunamadı: %1 (%2)").arg(fieldName.toString(), objectName()));
    const DataField& fd = field(f);
    // The wanted value goes through the field's conversion and its text form, the same text form
    // each record's value is compared in.
    const QString wanted = fd.asString(fd.convert(value));
    for (int r = 0; r < recordCount(); ++r) {
        if (fd.asString(records_[static_cast<size_t>(r)][static_cast<size_t>(f)])
                .compare(wanted, cs) == 0) {
            // The first matching record wins; if it is already current no signal follows.
            setCurrentRecord(r);
            return true;
        }
    }
    return false;
}

void MemTable::deleteCurrent() {
    if (current_ < 0)
        throw db::DbError(QStringLiteral("Veri kümesi boş: %1").arg(objectName()));
    deleteRecord(current_);
}

QVariant MemTable::value(int record, int field) const {
    return records_[static_cast<size_t>(record)][static_cast<size_t>(field)];
}

void MemTable::setCurrentRecord(int record) {
    // A record out of range, or the current one, is ignored without a signal.
    if (record < 0 || record >= recordCount() || record == current_)
        return;
    current_ = record;
    emit currentRecordChanged(record);
}

void MemTable::deleteRecord(int record) {
    if (record < 0 || record >= recordCount())
        throw db::DbError(QStringLiteral("Kayıt bulunamadı: %1").arg(objectName()));
    records_.erase(records_.begin() + record);
    emit recordsRemoved(record, record);
    // The record after the deleted one becomes current, or the new last one.
    const int next = std::min(record, recordCount() - 1);
    current_ = next;
    emit currentRecordChanged(next);
}

} // namespace grid
