#include "platform/grid/proc_data_set.h"

namespace grid {

ProcDataSet::ProcDataSet(db::Connection* connection, QObject* parent)
    : DataSet(parent), proc_(connection) {}

void ProcDataSet::setConnection(db::Connection* connection) {
    close();
    proc_.setConnection(connection);
}

void ProcDataSet::setProcedureName(const QString& name) {
    if (name != proc_.procedureName())
        close();
    proc_.setProcedureName(name);
}

DataField* ProcDataSet::addField(const DataField& field) {
    fields_.push_back(std::make_unique<DataField>(field));
    return fields_.back().get();
}

void ProcDataSet::open() {
    if (isActive())
        return;
    if (beforeOpen_)
        beforeOpen_(*this);
    proc_.open();
    std::vector<int> columns;
    columns.reserve(fields_.size());
    for (const auto& f : fields_) {
        const db::Field* column = proc_.findField(f->fieldName);
        if (!column) {
            proc_.close();
            throw db::DbError(
                QStringLiteral("%1: Alan bulunamadı: %2")
                    .arg(objectName().isEmpty() ? proc_.procedureName() : objectName(),
                         f->fieldName));
        }
        columns.push_back(column->index());
    }
    columnOfField_ = std::move(columns);
    emit dataReset();
    if (afterOpen_)
        afterOpen_(*this);
}

void ProcDataSet::close() {
    if (!isActive())
        return;
    proc_.close();
    columnOfField_.clear();
    emit dataReset();
}

QVariant ProcDataSet::value(int record, int field) const {
    return fields_[static_cast<size_t>(field)]->convert(
        proc_.valueAt(record, columnOfField_[static_cast<size_t>(field)]));
}

int ProcDataSet::currentRecord() const {
    return isActive() && recordCount() > 0 ? proc_.recNo() : -1;
}

void ProcDataSet::setCurrentRecord(int record) {
    if (!isActive() || record < 0 || record >= recordCount() || record == proc_.recNo())
        return;
    proc_.moveTo(record);
    emit currentRecordChanged(record);
}

} // namespace grid
