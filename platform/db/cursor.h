#pragma once
#include "platform/db/types.h"

#include <memory>

namespace db {

// Takes the values of the rows that a cursor reads, one cell at a time, then the end of the
// row. A text comes as the database's UTF-8 bytes, valid only during the call.
class RowSink {
  public:
    virtual ~RowSink() = default;
    virtual void null(int column) = 0;
    virtual void integer(int column, qint64 value) = 0;
    virtual void real(int column, double value) = 0;
    virtual void text(int column, const char* utf8, int size) = 0;
    // Any other value (Boolean, date and time, bytes) as the result holds it.
    virtual void value(int column, const QVariant& value) = 0;
    virtual void endRow() = 0;
};

// The result of a procedure call, read a number of rows at a time. A cell reaches the sink
// as the same value that the whole result (Backend::execute) holds for it.
class Cursor {
  public:
    virtual ~Cursor() = default;
    // The result's columns; a column without a declared type takes the type of its first
    // value that is not null.
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    // Reads up to maxRows further rows into the sink; false once the last row has been read.
    // Throws DbError; the cursor has then ended.
    virtual bool fetch(RowSink& sink, int maxRows) = 0;
};

// A cursor over a result that has been read whole.
std::unique_ptr<Cursor> resultCursor(ResultData result);

// Hands a value of the whole result to a sink.
void sendValue(RowSink& sink, int column, const QVariant& value);

} // namespace db
