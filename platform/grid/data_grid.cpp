/*
 * Provides a read-only table view that selects whole rows, showing a DataSet through a GridModel,
 * with Column objects holding each column's visibility and width. The view follows the data set's
 * reset, current-record and records-loaded signals. Before it points at a record it fetches model
 * rows up to that record. Moving the current index sets the data set's current record in turn. It
 * also adds a selection style, hints for cut-off text, incremental search over the whole data set,
 * deletion on Ctrl+Delete, drag and drop decided through signals, and a text shown when there are
 * no rows.
 */
#include "platform/grid/data_grid.h"

#include "platform/grid/data_set.h"
#include "platform/grid/grid_model.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace grid {
namespace {

// Draws the selection style and shows a cell's text as a hint when the cell cuts it off.
class RowDelegate : public QStyledItemDelegate {
  public:
    explicit RowDelegate(DataGridView* view) : QStyledItemDelegate(view), view_(view) {}

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Once a selection style is set, selected cells drop the Selected state so the style
        // paints no highlight, and they use the chosen font and text color instead. The font
        // metrics are replaced so that width checks measure in that font.
        if (view_->hasSelectionStyle() && (option->state & QStyle::State_Selected)) {
            option->state &= ~QStyle::State_Selected;
            option->font = view_->selectionFont();
            option->fontMetrics = QFontMetrics(option->font);
            option->palette.setColor(QPalette::Text, view_->selectionTextColor());
        }
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Example: text 120 px wide needs 128 px. In a 100 px cell the hint shows; otherwise any
        // open hint is hidden. Returning true keeps the base class from showing a hint of its own.
        const int needed = opt.fontMetrics.horizontalAdvance(opt.text) + 8;
        if (!opt.text.isEmpty() && needed > option.rect.width())
            QToolTip::showText(event->globalPos(), opt.text, view);
        else
            QToolTip::hideText();
        return true;
    }

  private:
    DataGridView* view_;
};

} // namespace

// ---- Column ----

Column::Column(DataGridView* view, const QString& fieldName)
    : QObject(view), view_(view), fieldName_(fieldName) {}

// The position in the view's column list, or -1 when the column is not in it.
int Column::index() const {
    const auto& cols = view_->columns_;
    const auto it = std::find(cols.begin(), cols.end(), this);
    return it == cols.end() ? -1 : static_cast<int>(it - cols.begin());
}

void Column::setVisible(bool visible) {
    // The flag is kept so that applyColumns restores it after every model reload.
    visible_ = visible;
    view_->setColumnHidden(index(), !visible);
}

void Column::setWidth(int width) {
    width_ = width;
    view_->setColumnWidth(index(), width);
}

// ---- DataGridView ----

DataGridView::DataGridView(QWidget* parent) : QTableView(parent), model_(new GridModel(this)) {
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setMinimumSize(1, 1); // a grid pane can be made as small as its owner wants
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                // Keeps Column widths in step with the user's resizing. Size 0, which a hidden
                // section reports, is ignored, so a hidden column keeps its width for when it is
                // shown again.
                if (section < columnCount() && size > 0)
                    columns_[static_cast<size_t>(section)]->width_ = size;
            });
    // Row height is the font height plus 4 px, and changeEvent reapplies it when the font changes.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

Column* DataGridView::addColumn(const QString& name, const QString& fieldName) {
    auto* c = new Column(this, fieldName);
    c->setObjectName(name);
    columns_.push_back(c);
    // Reloads the model and reapplies every column's visibility and width.
    reloadModel();
    return c;
}

int DataGridView::firstVisibleColumn() const {
    for (int i = 0; i < columnCount(); ++i)
        if (columns_[static_cast<size_t>(i)]->isVisible())
            return i;
    return -1;
}

void DataGridView::setDataSet(DataSet* dataSet) {
    // Every connection from the old data set to this view is cut, so it can no longer drive the
    // view.
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    model_->setDataSet(dataSet);
    if (dataSet_) {
        connect(dataSet_, &DataSet::dataReset, this, &DataGridView::onDataReset);
        connect(dataSet_, &DataSet::currentRecordChanged, this,
                &DataGridView::onCurrentRecordChanged);
        connect(dataSet_, &DataSet::recordsLoaded, this, &DataGridView::onRecordsLoaded);
    }
    // Runs for a null data set too, so the view empties.
    onDataReset();
}

void DataGridView::setMultiSelect(bool multi) {
    multiSelect_ = multi;
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                           : QAbstractItemView::SingleSelection);
}

void DataGridView::setEmptyDataText(const QString& text) {
    emptyDataText_ = text;
    viewport()->update();
}

void DataGridView::setRowDragEnabled(bool on) {
    rowDrag_ = on;
    setDragEnabled(on);
    // Drag and drop modes overwrite each other: a later setAcceptRowDrops call replaces DragOnly
    // with DropOnly or NoDragDrop.
    setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

void DataGridView::setAcceptRowDrops(bool on) {
    setDragDropMode(on ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop);
    setAcceptDrops(on);
    setDropIndicatorShown(false);
}

void DataGridView::setHeaderStyle(const QFont& font, const QColor& textColor) {
    headerFont_ = font;
    headerTextColor_ = textColor;
    horizontalHeader()->setFont(font);
    horizontalHeader()->viewport()->update();
}

void DataGridView::setSelectionStyle(const QFont& font, const QColor& textColor) {
    selectionStyle_ = true;
    selectionFont_ = font;
    selectionTextColor_ = textColor;
    viewport()->update();
}

QVariant DataGridView::cellBackground(int recordIndex, int column) const {
    // The callback receives the record, the column and an invalid color. Leaving the color invalid
    // keeps the default background.
    if (!customDrawCell_)
        return {};
    CellDraw cell{recordIndex, column, QColor()};
    customDrawCell_(cell);
    return cell.brushColor.isValid() ? QVariant(QBrush(cell.brushColor)) : QVariant();
}

int DataGridView::focusedRecord() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGridView::focusRecord(int record) {
    if (!dataSet_ || !dataSet_->hasRecord(record))
        return;
    // Rows are fetched up to the record first, because the model has no index for rows it has not
    // yet fetched.
    model_->fetchTo(record);
    // Keeps the current column, or takes the first visible one, or 0 when none is visible.
    const int col = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    setCurrentIndex(model_->index(record, std::max(col, 0)));
    scrollTo(currentIndex());
}

std::vector<int> DataGridView::selectedRows() const {
    std::vector<int> rows;
    // With single selection, only the focused record counts. With multiple selection, the rows
    // come back sorted ascending.
    if (!multiSelect_) {
        if (focusedRecord() >= 0)
            rows.push_back(focusedRecord());
        return rows;
    }
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int DataGridView::selectedRowCount() const {
    return static_cast<int>(selectedRows().size());
}

void DataGridView::forEachSelectedRow(
    const std::function<void(int rowIndex, const RowInfo& info)>& visit) {
    for (int row : selectedRows()) {
        // The visitor may let events run; rows of a result closed meanwhile are not read.
        if (!dataSet_ || !dataSet_->isActive() || !dataSet_->hasRecord(row))
            break;
        // NoUpdate moves the current index without touching the selection. currentChanged then
        // makes the row the data set's current record, which the visitor relies on.
        if (focusedRecord() != row)
            selectionModel()->setCurrentIndex(
                model_->index(row, std::max(currentIndex().column(), 0)),
                QItemSelectionModel::NoUpdate);
        visit(row, RowInfo{row});
    }
}

QVariant DataGridView::recordValue(int recordIndex, int column) const {
    // Maps a view column to its data set field. An unmapped column gives null.
    const int field = model_->fieldOfColumn(column);
    if (!dataSet_ || field < 0)
        return {};
    return dataSet_->value(recordIndex, field);
}

void DataGridView::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    emit keyDown(key, event->modifiers());
    // A key that is 0 after the keyDown handlers run is consumed without further handling.
    if (key == 0) {
        event->accept();
        return;
    }
    // Works only while deletion is enabled. It tests the event's own key, not the value seen after
    // keyDown.
    if (deleting_ && event->key() == Qt::Key_Delete && (event->modifiers() & Qt::ControlModifier)) {
        deleteSelectedRecords();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex DataGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    // Ctrl+End goes to the last record of the whole data set.
    if (cursorAction == MoveEnd && (modifiers & Qt::ControlModifier))
        model_->fetchAll();
    return QTableView::moveCursor(cursorAction, modifiers);
}

void DataGridView::selectAll() {
    // All records, not only those shown so far.
    if (multiSelect_)
        model_->fetchAll();
    QTableView::selectAll();
}

void DataGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    emit dblClick();
}

void DataGridView::keyboardSearch(const QString& search) {
    if (!incrementalSearch_ || !dataSet_ || !dataSet_->isActive() || search.isEmpty())
        return;
    const int col = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    const int field = model_->fieldOfColumn(col);
    if (field < 0)
        return;
    // Keys typed within the platform's keyboard input interval extend the search text; otherwise
    // the search starts over. Example: 'a' then 'n' quickly searches "an".
    if (searchTimer_.isValid() && searchTimer_.elapsed() < QApplication::keyboardInputInterval())
        searchText_ += search;
    else
        searchText_ = search;
    searchTimer_.start();

    // The whole result is searched, not only the rows shown so far.
    const int count = dataSet_->recordCount();
    const int start = std::max(focusedRecord(), 0);
    const DataField& f = dataSet_->field(field);
    for (int i = 0; i < count; ++i) {
        // The search starts at the focused record itself and wraps around. Example: with 10
        // records and record 7 focused, it tries 7, 8, 9, 0 … 6. It matches a case-insensitive
        // prefix of the displayed text.
        const int r = (start + i) % count;
        if (f.displayText(dataSet_->value(r, field)).startsWith(searchText_, Qt::CaseInsensitive)) {
            focusRecord(r);
            return;
        }
    }
}

void DataGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Sets the data set's current record. When the data set signals that change back,
    // onCurrentRecordChanged returns early because the focused record already matches.
    if (current.isValid() && dataSet_)
        dataSet_->setCurrentRecord(current.row());
}

void DataGridView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // The text is drawn only when the model has no rows, inset 4 px, centered at the top, in the
    // disabled text color.
    if (model_->rowCount() > 0 || emptyDataText_.isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(viewport()->rect().adjusted(4, 4, -4, -4),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyDataText_);
}

void DataGridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void DataGridView::dragEnterEvent(QDragEnterEvent* event) {
    // Entering is judged the same way as moving over the view.
    dragMoveEvent(event);
}

void DataGridView::dragMoveEvent(QDragMoveEvent* event) {
    // dragOver handlers decide by setting accept. Without a handler, the drag is refused.
    bool accept = false;
    emit dragOver(event->source(), accept);
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DataGridView::dropEvent(QDropEvent* event) {
    bool accept = false;
    // Acceptance is asked again at drop time, and dragDrop is emitted only for an accepted drop.
    emit dragOver(event->source(), accept);
    if (!accept) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit dragDrop(event->source());
}

void DataGridView::reloadModel() {
    model_->reload();
    applyColumns();
}

void DataGridView::applyColumns() {
    // Reapplies each Column's stored visibility and width to the sections after the model reloads.
    for (int i = 0; i < columnCount(); ++i) {
        const Column* c = columns_[static_cast<size_t>(i)];
        setColumnHidden(i, !c->isVisible());
        setColumnWidth(i, c->width());
    }
}

void DataGridView::onDataReset() {
    reloadModel();
    // Restores the data set's current record as the current, selected row, fetching rows up to it
    // first. A record of -1 leaves nothing selected.
    const int record = dataSet_ ? dataSet_->currentRecord() : -1;
    if (record < 0)
        return;
    model_->fetchTo(record);
    selectionModel()->setCurrentIndex(model_->index(record, std::max(firstVisibleColumn(), 0)),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
}

void DataGridView::onCurrentRecordChanged(int record) {
    if (record < 0 || focusedRecord() == record)
        return;
    model_->fetchTo(record);
    const int col = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    const QModelIndex index = model_->index(record, std::max(col, 0));
    // Multiple selection moves only the current index and keeps the user's selection. Single
    // selection replaces the selection with the new row.
    if (multiSelect_)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
}

void DataGridView::onRecordsLoaded() {
    // Rows read while the view stands at the end of those it shows come in at once.
    const QScrollBar* bar = verticalScrollBar();
    // Fetches only when the scroll bar sits at its maximum and the model reports more rows to
    // fetch.
    if (bar->value() == bar->maximum() && model_->canFetchMore({}))
        model_->fetchMore({});
}

void DataGridView::deleteSelectedRecords() {
    if (!dataSet_ || !dataSet_->canDelete())
        return;
    std::vector<int> rows = selectedRows();
    // Deletes from the highest row down, so each deletion leaves the indexes of the rows still to
    // delete unchanged. Example: rows 2 and 5 are deleted as 5, then 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        dataSet_->deleteRecord(*it);
}

// ---- DataGrid ----

DataGrid::DataGrid(QWidget* parent) : QFrame(parent) {}

void DataGrid::setView(DataGridView* view) {
    view_ = view;
    // Focus given to the frame passes on to the view.
    setFocusProxy(view);
}

} // namespace grid
