/*
 * Runs a stored procedure and keeps its result in a RowStore, bound to the declared fields by
 * column name. open reads the first kFirstRows rows; while the cursor has more, a zero-interval
 * single-shot timer calls readSome, which reads slices for about kStepMs and rearms the timer, so
 * the rest arrives between events. readAll, also called by recordCount, drains the cursor at once.
 * openings_ lets a read tell whether the data set was closed or reopened during it.
 */
#include "platform/grid/proc_data_set.h"

#include <QElapsedTimer>
#include <limits>

namespace grid {
namespace {

// One step of the reading from the event loop: rows are fetched in slices of this many
// until the step has taken its time.
constexpr int kSliceRows = 256;
constexpr qint64 kStepMs = 5;

} // namespace

ProcDataSet::ProcDataSet(db::Connection* connection, QObject* parent)
    : DataSet(parent), proc_(connection) {
    // Single-shot with no delay: each step runs on a later pass of the event loop and rearms the
    // timer itself when rows remain.
    reader_.setSingleShot(true);
    reader_.setInterval(0);
    connect(&reader_, &QTimer::timeout, this, &ProcDataSet::readSome);
}

ProcDataSet::~ProcDataSet() = default;

void ProcDataSet::setConnection(db::Connection* connection) {
    // Any change of connection closes the data set.
    close();
    proc_.setConnection(connection);
}

void ProcDataSet::setProcedureName(const QString& name) {
    // Setting the same name keeps an open result; only a different name closes it.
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
    // A step that throws leaves the data set closed, since nothing has been set yet.
    if (beforeOpen_)
        beforeOpen_(*this);
    std::unique_ptr<db::Cursor> cursor = proc_.openCursor();
    const std::vector<db::ColumnInfo>& columns = cursor->columns();
    std::vector<int> columnOfField;
    columnOfField.reserve(fields_.size());
    for (const auto& f : fields_) {
        int column = -1;
        // The first column whose name matches, letter case ignored, is bound.
        for (size_t c = 0; c < columns.size() && column < 0; ++c)
            if (columns[c].name.compare(f->fieldName, Qt::CaseInsensitive) == 0)
                column = static_cast<int>(c);
        // A declared field without a column throws before any member changes; the local cursor is
        // released on the way out.
        if (column < 0)
            throw db::DbError(
                QStringLiteral("%1: Alan bulunamadı: %2")
                    .arg(objectName().isEmpty() ? proc_.procedureName() : objectName(),
                         f->fieldName));
        columnOfField.push_back(column);
    }
    // The rows are read into locals and moved into members only after the first fetch succeeds, so
    // a failing fetch leaves the data set closed.
    auto rows = std::make_unique<RowStore>(static_cast<int>(columns.size()));
    const bool more = cursor->fetch(*rows, kFirstRows);

    rows_ = std::move(rows);
    // The cursor is kept only while rows remain, which is what isReadComplete reports.
    cursor_ = more ? std::move(cursor) : nullptr;
    columnOfField_ = std::move(columnOfField);
    active_ = true;
    ++openings_;
    current_ = rows_->rowCount() > 0 ? 0 : -1;
    // dataReset goes out before the after-open step and before background reading starts.
    emit dataReset();
    if (afterOpen_)
        afterOpen_(*this);
    if (cursor_)
        reader_.start();
}

void ProcDataSet::close() {
    if (!active_)
        return;
    reader_.stop();
    cursor_.reset();
    rows_.reset();
    columnOfField_.clear();
    active_ = false;
    ++openings_;
    current_ = -1;
    emit dataReset();
}

int ProcDataSet::recordCount() const {
    // Counting drains the cursor, so any recordCount call may block, and a read failure closes the
    // data set and yields 0.
    const_cast<ProcDataSet*>(this)->readAll();
    return loadedCount();
}

void ProcDataSet::readAll() {
    // Budget 0 means the do-while makes exactly one fetch, asked for as many rows as an int holds.
    if (cursor_)
        readRows(std::numeric_limits<int>::max(), 0);
}

void ProcDataSet::readSome() {
    if (cursor_)
        readRows(kSliceRows, kStepMs);
}

// Reads slices of maxRows rows until the time budget is used (only one slice without one).
void ProcDataSet::readRows(int maxRows, qint64 budgetMs) {
    // A step already queued is cancelled, so a readAll from outside does not leave one behind; it
    // is rearmed below when rows remain.
    reader_.stop();
    const quint64 opening = openings_;
    const int first = rows_->rowCount();
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    try {
        // For readSome: slices of 256 rows until the cursor is done or 5 ms have passed, and
        // always at least one slice.
        do
            more = cursor_->fetch(*rows_, maxRows);
        while (more && clock.elapsed() < budgetMs);
    } catch (const std::exception& e) {
        // The result is not whole: the list shows none of it, as after a failed opening.
        const QString message = QString::fromUtf8(e.what());
        // close drops the cursor and the rows and emits dataReset before readFailed goes out.
        close();
        emit readFailed(message);
        return;
    }
    if (!more)
        cursor_.reset();
    else
        reader_.start();
    const int last = rows_->rowCount() - 1;
    // recordsLoaded is emitted only when the read added rows.
    if (last >= first)
        emit recordsLoaded(first, last);
    if (!more && openings_ == opening) // not closed or opened again meanwhile
        emit readFinished();
}

QVariant ProcDataSet::value(int record, int field) const {
    // A closed data set gives empty values.
    if (!rows_)
        return {};
    // The field's bound column is read from the stored row and converted by the field on every
    // call.
    return fields_[static_cast<size_t>(field)]->convert(
        rows_->cell(record, columnOfField_[static_cast<size_t>(field)]));
}

void ProcDataSet::setCurrentRecord(int record) {
    // hasRecord reads the rest of the result only when the record lies beyond the loaded rows.
    if (!active_ || record == current_ || !hasRecord(record))
        return;
    current_ = record;
    emit currentRecordChanged(record);
}

} // namespace grid
