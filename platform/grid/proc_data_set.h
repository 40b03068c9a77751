#pragma once
#include "platform/db/stored_proc.h"
#include "platform/grid/data_set.h"

#include <functional>

namespace grid {

// A stored procedure as a data set: declared (persistent) fields bound by name to the
// columns of the open result, before-open and after-open steps, and a current record. The
// result stays where the database layer put it; grids read it row by row.
class ProcDataSet : public DataSet {
    Q_OBJECT
  public:
    explicit ProcDataSet(db::Connection* connection = nullptr, QObject* parent = nullptr);

    db::StoredProc& proc() { return proc_; }
    db::Connection* connection() const { return proc_.connection(); }
    void setConnection(db::Connection* connection);
    void setProcedureName(const QString& name);
    const QString& procedureName() const { return proc_.procedureName(); }
    void refreshParameters() { proc_.refreshParameters(); }
    db::Parameter* findParam(QStringView name) { return proc_.findParam(name); }
    db::Parameter& paramByName(QStringView name) { return proc_.paramByName(name); }
    int commandTimeout() const { return proc_.commandTimeout(); }
    void setCommandTimeout(int seconds) { proc_.setCommandTimeout(seconds); }

    // Declares a field; the result must then bring a column of that name.
    DataField* addField(const DataField& field);

    using OpenStep = std::function<void(ProcDataSet& dataSet)>;
    void setBeforeOpen(OpenStep step) { beforeOpen_ = std::move(step); }
    void setAfterOpen(OpenStep step) { afterOpen_ = std::move(step); }

    // Runs the before-open step and the procedure and binds the fields; throws db::DbError
    // (a missing column included) and stays closed then. Does nothing when already open.
    void open();
    void close();

    bool isActive() const override { return proc_.isActive(); }
    int recordCount() const override { return proc_.recordCount(); }
    QVariant value(int record, int field) const override;
    int currentRecord() const override;
    void setCurrentRecord(int record) override;

  private:
    db::StoredProc proc_;
    std::vector<int> columnOfField_;
    OpenStep beforeOpen_;
    OpenStep afterOpen_;
};

} // namespace grid
