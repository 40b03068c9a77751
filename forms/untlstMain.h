#pragma once
#include "platform/grid/data_grid.h"
#include "platform/grid/mem_table.h"
#include "platform/grid/proc_data_set.h"

#include <QDialog>
#include <array>

class QFrame;
class QLineEdit;
class QPushButton;
namespace Ui {
class TfrmlstMain;
}
namespace widgets {
class PanelStatusBar;
class ProgressBar;
} // namespace widgets

// True until the first opening of any list window in the run.
extern bool FirstListOpen;
// Shared by every list window: a transfer goes on while it is true.
extern bool TransferContinue;

// The modal lookup list: the rows of one stored procedure, search boxes above them, and the
// selection of rows into the sub-list. A derived list supplies the procedure, the fields and
// the columns.
class TfrmlstMain : public QDialog {
    Q_OBJECT
  public:
    TfrmlstMain(QWidget* AOwner, bool AMultiSelect, const QString& AIndexFieldName,
                const QString& ASetFieldName, const QString& ASetFieldValue);
    ~TfrmlstMain() override;

    void SetParameters(QLineEdit* AIDObj, const QString& AIDFieldName, QLineEdit* ARetObj,
                       const QString& ARetFieldName);
    void TransferSelected();
    void AddRowToSubList(int ARowIndex, const grid::RowInfo& ARowInfo);

    // Components
    QFrame* pnlTop;
    QLineEdit* edtDefault;
    QFrame* pnlCenter;
    grid::DataGrid* grdList;
    grid::DataGridView* grdListDBTableView1;
    grid::DataGrid* grdSubList;
    grid::DataGridView* grdSubListDBTableView1;
    QFrame* pnlBottom;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSelect;
    widgets::ProgressBar* pBar;
    widgets::PanelStatusBar* sBar;
    grid::ProcDataSet spList;
    grid::MemTable csSubList;

    // Own fields
    QLineEdit* IDObj = nullptr;
    QLineEdit* RetObj = nullptr;
    QString SetFieldName;
    QString SetFieldValue;
    QString IDFieldName;
    QString RetFieldName;
    QString IndexFieldName;

    // Handlers
    void FormCreate(QObject* Sender);
    void FormKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void FormKeyPress(QObject* Sender, QChar& Key);
    void edtDefaultKeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void edtDefaultKeyPress(QObject* Sender, QChar& Key);
    void spListBeforeOpen(grid::ProcDataSet& DataSet);
    void spListAfterOpen(grid::ProcDataSet& DataSet);
    // The rest of the rows, read after the opening: all read, or failed.
    void spListReadFinished(grid::ProcDataSet& DataSet);
    void spListReadFailed(grid::ProcDataSet& DataSet, const QString& AMessage);
    void grdListDBTableView1CustomDrawCell(QObject* Sender, grid::CellDraw& ACell);
    void grdListDBTableView1DblClick(QObject* Sender);
    void grdListDBTableView1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void grdSubListDBTableView1DblClick(QObject* Sender);
    void grdSubListDBTableView1DragOver(QObject* Sender, QObject* Source, bool& Accept);
    void grdSubListDBTableView1DragDrop(QObject* Sender, QObject* Source);
    void grdSubListDBTableView1KeyDown(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void btnOkClick(QObject* Sender);
    void btnCancelClick(QObject* Sender);
    void btnSelectClick(QObject* Sender);

    // The generated search box of that name (letter case ignored), or nullptr.
    QLineEdit* FindSearchBox(QStringView AName) const;
    // The generated search boxes in the order of creation.
    QList<QLineEdit*> SearchBoxes() const;

  protected:
    // Loads the layout only; the derived list sets its parts and then calls Create.
    struct LayoutOnly {};
    TfrmlstMain(LayoutOnly, QWidget* AOwner);
    // The constructor's steps, then FormCreate, which opens the list.
    void Create(bool AMultiSelect, const QString& AIndexFieldName, const QString& ASetFieldName,
                const QString& ASetFieldValue);

    // What a derived list declares: a persistent field of spList, a column of the list view
    // bound to it, and the smaller search-box template of the lists.
    grid::DataField* AddListField(const QString& AFieldName, grid::FieldType AType, int ASize,
                                  const QString& ADisplayLabel, bool AVisible);
    grid::Column* AddListColumn(const QString& AFieldName, bool AVisible, int AWidth);
    void UseSmallSearchBoxes();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Opens spList at the window's creation or for a search.
    void OpenList(bool ASearch);

    Ui::TfrmlstMain* ui;
    bool transferRunning_ = false;
    bool openedBySearch_ = false;
    std::array<QString, 2> statusBeforeOpen_;
};
