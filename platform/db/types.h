#pragma once
#include "platform/os/program_error.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace db {

enum class DataType { Unknown, Integer, Float, Decimal, Text, Boolean, DateTime, Date, Time };

// An error of the database layer; its text is what the default error message shows.
class DbError : public os::ProgramError {
  public:
    using os::ProgramError::ProgramError;
};

// The text of a call that ran past its command time-out, on every backend.
QString commandTimeoutText(const QString& procName);

struct ColumnInfo {
    QString name;
    DataType type = DataType::Unknown;
    int size = 0; // characters for text columns, 0 when not known
};

// One declared parameter of a stored procedure; the name keeps its '@'.
struct ParamInfo {
    QString name;
    DataType type = DataType::Unknown;
    int size = 0;
};

// A value held as: invalid QVariant (null), qlonglong, double, QString, bool, QDateTime,
// QDate or QTime.
using Row = std::vector<QVariant>;

struct ResultData {
    std::vector<ColumnInfo> columns;
    std::vector<Row> rows;
};

struct BoundParam {
    ParamInfo info;
    QVariant value;
};

DataType dataTypeFromName(QStringView name);

} // namespace db
