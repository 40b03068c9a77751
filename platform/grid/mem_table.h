#pragma once
#include "platform/grid/data_set.h"

namespace grid {

// An in-memory table built from field definitions (name, type, size). Records are appended
// one at a time: append, set the values, post.
class MemTable : public DataSet {
    Q_OBJECT
  public:
    using DataSet::DataSet;

    struct FieldDef {
        QString name;
        FieldType dataType = FieldType::String;
        int size = 0;
    };

    void clearFieldDefs() { fieldDefs_.clear(); }
    void addFieldDef(const QString& name, FieldType dataType, int size);
    const std::vector<FieldDef>& fieldDefs() const { return fieldDefs_; }

    // Builds the fields from the definitions and opens the table empty.
    void createDataSet();
    void close();

    // Starts a new record (a record started before and not posted is dropped).
    void append();
    // Sets a field of the new record; the field converts the value to its type.
    void setValue(int field, const QVariant& value);
    // Adds the new record at the end and makes it the current one.
    void post();
    void cancel();
    bool isAppending() const { return appending_; }

    // Makes the first record whose field holds the value, compared as text, the current one.
    bool locate(QStringView fieldName, const QVariant& value, Qt::CaseSensitivity cs);
    // Deletes the current record; throws db::DbError when there is none.
    void deleteCurrent();

    bool isActive() const override { return active_; }
    int recordCount() const override { return static_cast<int>(records_.size()); }
    QVariant value(int record, int field) const override;
    int currentRecord() const override { return current_; }
    void setCurrentRecord(int record) override;
    bool canDelete() const override { return true; }
    void deleteRecord(int record) override;

  private:
    std::vector<FieldDef> fieldDefs_;
    std::vector<std::vector<QVariant>> records_;
    std::vector<QVariant> pending_;
    bool appending_ = false;
    bool active_ = false;
    int current_ = -1;
};

} // namespace grid
