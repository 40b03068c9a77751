/*
 * Presents a data set to a DataGridView as a flat table model with one column per view column.
 * reload binds each view column to a field index, -1 when no field has that name, and shows at
 * most one batch of the loaded rows. fetched_ counts the rows the view knows: it grows through
 * fetchMore as the view scrolls, through fetchTo for a given row, and through appended records,
 * and shrinks on removals. Row i is always record i. setDataSet connects only insertions and
 * removals, so rebinding after a data set reset takes a call to reload.
 */
#include "platform/grid/grid_model.h"

#include "platform/grid/data_grid.h"
#include "platform/grid/data_set.h"

#include <QMimeData>
#include <exception>
#include <set>

namespace grid {

GridModel::GridModel(DataGridView* view) : QAbstractTableModel(view), view_(view) {}

void GridModel::setDataSet(DataSet* dataSet) {
    // Only this model's connections to the old data set are cut; other receivers keep theirs.
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    if (dataSet_) {
        connect(dataSet_, &DataSet::recordsInserted, this, &GridModel::onRecordsInserted);
        connect(dataSet_, &DataSet::recordsRemoved, this, &GridModel::onRecordsRemoved);
    }
    reload();
}

void GridModel::bindColumns() {
    // The size of this vector is the model's column count, so view columns added later stay hidden
    // until the next reload.
    fieldOfColumn_.clear();
    for (int c = 0; c < view_->columnCount(); ++c)
        fieldOfColumn_.push_back(dataSet_ ? dataSet_->fieldIndex(view_->column(c)->fieldName())
                                          : -1);
}

void GridModel::reload() {
    beginResetModel();
    bindColumns();
    // loadedCount, not recordCount, so a data set still reading its result is not made to read the
    // rest here.
    const int total = dataSet_ && dataSet_->isActive() ? dataSet_->loadedCount() : 0;
    // With 1000 loaded records the first batch is 256 rows; with 40 it is all 40.
    fetched_ = std::min(total, kBatchSize);
    endResetModel();
}

void GridModel::fetchTo(int row) {
    if (!dataSet_ || row < fetched_)
        return;
    // A row that is not read yet waits for the rest of the data set.
    const int last = dataSet_->hasRecord(row) ? row : dataSet_->recordCount() - 1;
    if (last < fetched_)
        return;
    // The new rows run without a gap from fetched_ to last, which keeps row i equal to record i.
    beginInsertRows({}, fetched_, last);
    fetched_ = last + 1;
    endInsertRows();
}

void GridModel::fetchAll() {
    if (dataSet_ && dataSet_->isActive())
        fetchTo(dataSet_->recordCount() - 1);
}

int GridModel::fieldOfColumn(int column) const {
    // A column outside the bound range is treated like an unbound one.
    return column >= 0 && column < static_cast<int>(fieldOfColumn_.size())
               ? fieldOfColumn_[static_cast<size_t>(column)]
               : -1;
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fetched_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fieldOfColumn_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // A row beyond the loaded records returns an empty value instead of reading from the data set.
    if (!index.isValid() || !dataSet_ || !dataSet_->isActive() ||
        index.row() >= dataSet_->loadedCount())
        return {};
    const int field = fieldOfColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (field < 0)
            return {};
        try {
            return dataSet_->field(field).displayText(dataSet_->value(index.row(), field));
        } catch (const std::exception&) {
            // A value the field cannot show is left blank rather than breaking the paint.
            return {};
        }
    case Qt::BackgroundRole:
        // Background comes from the view's per-cell hook, with the row passed as the record index.
        return view_->cellBackground(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (field >= 0 && dataSet_->field(field).isNumeric())
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const int field = fieldOfColumn(section);
        // The field's display name is used when the column is bound; otherwise the column's own
        // field name shows.
        return field >= 0 && dataSet_ ? dataSet_->field(field).displayName()
                                      : view_->column(section)->fieldName();
    }
    case Qt::FontRole:
        return view_->headerFont();
    case Qt::ForegroundRole:
        // An invalid colour yields a null variant, so the header keeps its default text colour.
        return view_->headerTextColor().isValid() ? QVariant(view_->headerTextColor()) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The view's row-drag setting is read on each call, so changing it needs no reload.
    if (view_->rowDragEnabled())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

bool GridModel::canFetchMore(const QModelIndex& parent) const {
    // Bounded by loadedCount, so scrolling never forces a data set to read rows it has not read
    // yet.
    return !parent.isValid() && dataSet_ && dataSet_->isActive() &&
           fetched_ < dataSet_->loadedCount();
}

void GridModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent))
        fetchTo(std::min(fetched_ + kBatchSize, dataSet_->loadedCount()) - 1);
}

QStringList GridModel::mimeTypes() const {
    return {QString::fromLatin1(kRowsMimeType)};
}

QMimeData* GridModel::mimeData(const QModelIndexList& indexes) const {
    // A selected row brings one index per column; the set drops the duplicates and sorts the rows.
    std::set<int> rows;
    for (const QModelIndex& i : indexes)
        rows.insert(i.row());
    QStringList list;
    for (int r : rows)
        list << QString::number(r);
    auto* mime = new QMimeData;
    // Rows 3 and 7 become the Latin-1 bytes "3,7".
    mime->setData(QString::fromLatin1(kRowsMimeType), list.join(QLatin1Char(',')).toLatin1());
    return mime;
}

void GridModel::onRecordsInserted(int first, int last) {
    // Appended records show at once when everything before them is already shown.
    if (first != fetched_)
        return;
    beginInsertRows({}, first, last);
    fetched_ = last + 1;
    endInsertRows();
}

void GridModel::onRecordsRemoved(int first, int last) {
    // Removed records that were never shown need no notice to the view.
    if (first >= fetched_)
        return;
    // With 256 rows shown and records 250 to 300 removed, rows 250 to 255 go and fetched_ drops by
    // 6 to 250.
    const int shownLast = std::min(last, fetched_ - 1);
    beginRemoveRows({}, first, shownLast);
    fetched_ -= shownLast - first + 1;
    endRemoveRows();
}

} // namespace grid
