/*
 * Serves a result that has already been read whole through the Cursor interface. resultCursor
 * wraps the rows, and fetch hands them out in batches. sendValue turns each QVariant into the
 * matching RowSink call.
 */
#include "platform/db/cursor.h"

namespace db {
namespace {

class ResultCursor : public Cursor {
  public:
    explicit ResultCursor(ResultData result) : result_(std::move(result)) {}

    const std::vector<ColumnInfo>& columns() const override { return result_.columns; }

    bool fetch(RowSink& sink, int maxRows) override {
        // next_ persists between calls. Example: with 5 rows and maxRows 2, calls one and two send
        // rows 0–3 and return true. Call three sends row 4 and returns false.
        for (int n = 0; n < maxRows && next_ < result_.rows.size(); ++n, ++next_) {
            Row& row = result_.rows[next_];
            for (size_t c = 0; c < row.size(); ++c)
                sendValue(sink, static_cast<int>(c), row[c]);
            sink.endRow();
            Row().swap(row); // handed over: the rows read are freed as the reading goes
        }
        return next_ < result_.rows.size();
    }

  private:
    ResultData result_;
    size_t next_ = 0;
};

} // namespace

std::unique_ptr<Cursor> resultCursor(ResultData result) {
    return std::make_unique<ResultCursor>(std::move(result));
}

void sendValue(RowSink& sink, int column, const QVariant& value) {
    // Invalid and null values both reach null. Only LongLong and Double variants get the typed
    // calls; every other value, text included, goes through value.
    if (!value.isValid() || value.isNull())
        sink.null(column);
    else if (value.typeId() == QMetaType::LongLong)
        sink.integer(column, value.toLongLong());
    else if (value.typeId() == QMetaType::Double)
        sink.real(column, value.toDouble());
    else
        sink.value(column, value);
}

} // namespace db
