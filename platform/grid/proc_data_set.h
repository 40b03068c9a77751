#pragma once
#include "platform/db/stored_proc.h"
#include "platform/grid/data_set.h"
#include "platform/grid/row_store.h"

#include <QTimer>
#include <functional>

namespace grid {

// A stored procedure as a data set: declared (persistent) fields bound by name to the
// columns of the open result, before-open and after-open steps, and a current record.
// Opening reads the first rows; the rest are read from the event loop a few milliseconds at a
// time, and whatever needs the whole result (its count, a record not read yet) reads the
// rest at once. The rows are kept compactly; grids read them row by row.
class ProcDataSet : public DataSet {
    Q_OBJECT
  public:
    // Rows read by the opening itself.
    static constexpr int kFirstRows = 256;

    explicit ProcDataSet(db::Connection* connection = nullptr, QObject* parent = nullptr);
    ~ProcDataSet() override;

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

    // Runs the before-open step and the procedure, binds the fields and reads the first rows;
    // throws db::DbError (a missing column included) and stays closed then. Does nothing when
    // already open.
    void open();
    void close();

    bool isActive() const override { return active_; }
    int recordCount() const override;
    int loadedCount() const override { return rows_ ? rows_->rowCount() : 0; }
    // True once the last row has been read (and while closed).
    bool isReadComplete() const { return !cursor_; }
    // Reads the rest of the rows now. A failure closes the data set and comes as readFailed.
    void readAll();

    QVariant value(int record, int field) const override;
    int currentRecord() const override { return active_ ? current_ : -1; }
    void setCurrentRecord(int record) override;

  signals:
    // The rows that the opening left to read have all been read.
    void readFinished();
    // Reading those rows failed: the data set has closed.
    void readFailed(const QString& message);

  private:
    void readSome();
    void readRows(int maxRows, qint64 budgetMs);

    db::StoredProc proc_;
    std::unique_ptr<db::Cursor> cursor_; // while rows are left to read
    std::unique_ptr<RowStore> rows_;
    std::vector<int> columnOfField_;
    bool active_ = false;
    quint64 openings_ = 0; // counts openings and closings
    int current_ = -1;
    QTimer reader_;
    OpenStep beforeOpen_;
    OpenStep afterOpen_;
};

} // namespace grid
