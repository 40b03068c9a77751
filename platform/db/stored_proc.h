#pragma once
#include "platform/db/cursor.h"
#include "platform/db/types.h"

#include <QString>
#include <memory>
#include <vector>

namespace db {

class Backend;
class Connection;
class StoredProc;

class Parameter {
  public:
    explicit Parameter(ParamInfo info) : info_(std::move(info)) {}
    const QString& name() const { return info_.name; }
    DataType dataType() const { return info_.type; }
    int size() const { return info_.size; }
    const ParamInfo& info() const { return info_; }

    // A parameter that was never given a value is left out of the call.
    bool isAssigned() const { return assigned_; }
    const QVariant& value() const { return value_; }
    void setValue(const QVariant& value);
    void setAsInteger(int value) { setValue(QVariant(qlonglong(value))); }
    void setAsString(const QString& value) { setValue(QVariant(value)); }
    void setAsFloat(double value) { setValue(QVariant(value)); }
    void setAsBoolean(bool value) { setValue(QVariant(value)); }
    void clear(); // null value, still passed

  private:
    ParamInfo info_;
    QVariant value_;
    bool assigned_ = false;
};

// One column of the open result, read on the current row.
class Field {
  public:
    Field(const StoredProc* owner, int index) : owner_(owner), index_(index) {}
    const QString& fieldName() const;
    DataType dataType() const;
    int size() const;
    int index() const { return index_; }

    bool isNull() const;
    QVariant value() const;
    // Text as the platform shows it (regional separators; null is the empty text).
    QString asString() const;
    int asInteger() const;  // null is 0
    double asFloat() const; // null is 0
    bool asBoolean() const; // null is false

  private:
    const StoredProc* owner_;
    int index_;
};

// Converts a stored value by the platform's field rules.
QString valueToString(const QVariant& v, DataType type);
int valueToInteger(const QVariant& v, DataType type, const QString& fieldName);
double valueToFloat(const QVariant& v, DataType type, const QString& fieldName);
bool valueToBoolean(const QVariant& v, DataType type, const QString& fieldName);

// A stored-procedure object on a connection: close, procedure name, refresh of the parameter
// list from the server, parameters by name, open, and a cursor over the whole result.
class StoredProc {
  public:
    explicit StoredProc(Connection* connection = nullptr);
    StoredProc(const StoredProc&) = delete;
    StoredProc& operator=(const StoredProc&) = delete;

    Connection* connection() const { return connection_; }
    void setConnection(Connection* connection);

    // Setting another name drops the parameter list.
    void setProcedureName(const QString& name);
    const QString& procedureName() const { return procName_; }

    // The procedure's parameters, all without a value. The list comes from the server; the
    // connection may keep it from an earlier refresh of the same procedure.
    void refreshParameters();
    const std::vector<Parameter>& parameters() const { return params_; }
    Parameter* findParam(QStringView name); // letter case ignored; nullptr when absent
    // Letter case ignored. A name missing from a kept list is looked up once more on the
    // server (the procedure may have changed); throws DbError when it is still absent.
    Parameter& paramByName(QStringView name);

    int commandTimeout() const { return commandTimeout_; }
    void setCommandTimeout(int seconds) { commandTimeout_ = seconds; }

    void open(); // runs the procedure; throws DbError
    void close();
    // Runs the procedure for its result to be read a number of rows at a time; this object
    // stays as it is. Throws DbError.
    std::unique_ptr<Cursor> openCursor();
    bool isActive() const { return result_ != nullptr; }

    // Cursor: the result stands on its first row after opening.
    int recordCount() const; // 0 when closed
    bool isEmpty() const { return recordCount() <= 0; }
    int recNo() const { return cursor_; } // 0-based
    void first();
    void next();
    void prior();
    void moveTo(int row);
    bool eof() const;
    bool bof() const { return bof_; }

    int fieldCount() const;
    const Field& field(int index) const;
    const Field* findField(QStringView name) const;
    const Field& fieldByName(QStringView name) const; // throws DbError when absent

    // The open result (shared with views over it); nullptr when closed.
    std::shared_ptr<const ResultData> result() const { return result_; }
    // The value at a row and column of the open result.
    const QVariant& valueAt(int row, int column) const;

  private:
    friend class Field;
    const QVariant& currentValue(int column) const;
    void readParameters(bool fresh);
    Connection& requireConnection();
    // The open session of the connection, for one statement that the connection counts.
    Backend& session();
    // The parameters that were given values, for a call; throws DbError without a name.
    std::vector<BoundParam> boundParameters() const;

    Connection* connection_ = nullptr;
    QString procName_;
    std::vector<Parameter> params_;
    bool refreshed_ = false; // params_ came from the connection
    int commandTimeout_ = 30;
    std::shared_ptr<const ResultData> result_;
    std::vector<Field> fields_;
    int cursor_ = 0;
    bool eof_ = true;
    bool bof_ = true;
};

} // namespace db
