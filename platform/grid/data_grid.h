#pragma once
#include <QElapsedTimer>
#include <QFrame>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <vector>

namespace grid {

class DataGridView;
class DataSet;
class GridModel;

// A column of a grid view, bound to a field of the view's data set by name.
class Column : public QObject {
    Q_OBJECT
  public:
    Column(DataGridView* view, const QString& fieldName);

    const QString& fieldName() const { return fieldName_; }
    int index() const;
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    int width() const { return width_; }
    void setWidth(int width);

  private:
    friend class DataGridView;
    DataGridView* view_;
    QString fieldName_;
    bool visible_ = true;
    int width_ = 64;
};

// What the per-cell drawing hook gets: the row's record index (from 0, in the view's data)
// and the brush colour that it may set.
struct CellDraw {
    int recordIndex = -1;
    int column = -1;
    QColor brushColor;
};

// One row as the row iteration gives it.
struct RowInfo {
    int recordIndex = -1;
};

// A table view over a data set: columns bound to fields by name, per-column visibility and
// width, whole-row single or multiple selection, incremental search in the focused column,
// rows read from the data set as the view scrolls, and a per-cell colour hook. The view's
// focused row follows the data set's current record and the other way round.
class DataGridView : public QTableView {
    Q_OBJECT
  public:
    explicit DataGridView(QWidget* parent = nullptr);

    Column* addColumn(const QString& name, const QString& fieldName);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    Column* column(int index) const { return columns_[static_cast<size_t>(index)]; }
    int firstVisibleColumn() const;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return dataSet_; }
    GridModel* gridModel() const { return model_; }

    void setMultiSelect(bool multi);
    bool multiSelect() const { return multiSelect_; }
    void setEmptyDataText(const QString& text);
    const QString& emptyDataText() const { return emptyDataText_; }
    void setIncrementalSearch(bool on) { incrementalSearch_ = on; }
    // The view's own record deletion (Ctrl+Del), without confirmation.
    void setDeletingEnabled(bool on) { deleting_ = on; }
    // Rows can be dragged out of the view (automatic drag).
    void setRowDragEnabled(bool on);
    bool rowDragEnabled() const { return rowDrag_; }
    // Drags over the view are offered to dragOver; accepted ones end in dragDrop.
    void setAcceptRowDrops(bool on);

    void setHeaderStyle(const QFont& font, const QColor& textColor);
    const QFont& headerFont() const { return headerFont_; }
    const QColor& headerTextColor() const { return headerTextColor_; }
    // Selected rows keep their background and are drawn with this font and text colour.
    void setSelectionStyle(const QFont& font, const QColor& textColor);
    bool hasSelectionStyle() const { return selectionStyle_; }
    const QFont& selectionFont() const { return selectionFont_; }
    const QColor& selectionTextColor() const { return selectionTextColor_; }

    using CustomDrawCell = std::function<void(CellDraw& cell)>;
    void setCustomDrawCell(CustomDrawCell hook) { customDrawCell_ = std::move(hook); }
    QVariant cellBackground(int recordIndex, int column) const;

    // The focused row's record index, -1 when there is none.
    int focusedRecord() const;
    void focusRecord(int record);
    // Rows selected: in single selection the focused row, if any.
    int selectedRowCount() const;
    // Visits the selected rows in row order; each becomes the focused row (and so the data
    // set's current record) before the visitor runs for it.
    void forEachSelectedRow(const std::function<void(int rowIndex, const RowInfo& info)>& visit);
    // The value of a column's field on a record.
    QVariant recordValue(int recordIndex, int column) const;

    void selectAll() override;

  signals:
    void keyDown(int& key, Qt::KeyboardModifiers modifiers);
    void dblClick();
    void dragOver(QObject* source, bool& accept);
    void dragDrop(QObject* source);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyboardSearch(const QString& search) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    friend class Column;
    void reloadModel();
    void applyColumns();
    void onDataReset();
    void onCurrentRecordChanged(int record);
    void onRecordsLoaded();
    void deleteSelectedRecords();
    std::vector<int> selectedRows() const;

    GridModel* model_;
    QPointer<DataSet> dataSet_;
    std::vector<Column*> columns_;
    bool multiSelect_ = false;
    QString emptyDataText_;
    bool incrementalSearch_ = false;
    bool deleting_ = false;
    bool rowDrag_ = false;
    QFont headerFont_;
    QColor headerTextColor_;
    bool selectionStyle_ = false;
    QFont selectionFont_;
    QColor selectionTextColor_;
    CustomDrawCell customDrawCell_;
    QString searchText_;
    QElapsedTimer searchTimer_;
};

// The grid control that holds one table view (its level) and gives it the focus.
class DataGrid : public QFrame {
    Q_OBJECT
  public:
    explicit DataGrid(QWidget* parent = nullptr);
    void setView(DataGridView* view);
    DataGridView* view() const { return view_; }

  private:
    DataGridView* view_ = nullptr;
};

} // namespace grid
