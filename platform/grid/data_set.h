#pragma once
#include "platform/grid/data_field.h"

#include <QObject>
#include <memory>
#include <vector>

namespace grid {

// Records with typed fields and a current record, as grids show them.
class DataSet : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    DataField& field(int index) { return *fields_[static_cast<size_t>(index)]; }
    const DataField& field(int index) const { return *fields_[static_cast<size_t>(index)]; }
    int fieldIndex(QStringView name) const; // letter case ignored; -1 when absent
    DataField* findField(QStringView name);
    const DataField* findField(QStringView name) const;
    DataField& fieldByName(QStringView name); // throws db::DbError when absent

    virtual bool isActive() const = 0;
    // Records of the whole data set: one still reading its rows reads the rest first.
    virtual int recordCount() const = 0;
    // Records there now, without waiting for the rest.
    virtual int loadedCount() const { return recordCount(); }
    // Whether the record exists; waits for the rest only when it lies beyond the loaded ones.
    bool hasRecord(int record) const {
        return record >= 0 && (record < loadedCount() || record < recordCount());
    }
    // The value of a field on a record, as the field holds it.
    virtual QVariant value(int record, int field) const = 0;
    virtual int currentRecord() const = 0; // -1 when there is none
    virtual void setCurrentRecord(int record) = 0;

    // Deleting records through a grid; a data set that cannot throws db::DbError.
    virtual bool canDelete() const { return false; }
    virtual void deleteRecord(int record);

    // The field's value on the current record as text (empty when there is no record).
    QString currentText(QStringView fieldName) const;

  signals:
    void dataReset(); // opened, closed or rebuilt
    void recordsInserted(int first, int last);
    void recordsRemoved(int first, int last);
    void currentRecordChanged(int record);
    // Rows read into a data set that is still reading its result.
    void recordsLoaded(int first, int last);

  protected:
    std::vector<std::unique_ptr<DataField>> fields_;
};

} // namespace grid
