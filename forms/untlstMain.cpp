/*
 * Builds the modal lookup list: a list grid bound to the stored-procedure data set spList and a
 * sub-list grid bound to the in-memory table csSubList. Construction has two stages. The
 * layout-only constructor wires the views, styles and handlers; a derived list then adds fields
 * and columns and calls Create, which copies the field layout into the sub-list, applies column
 * widths and runs FormCreate. FormCreate makes one search box per visible column that has a
 * matching "@" parameter and opens the list; Enter in a box fills the parameters and reopens it.
 * Selected rows are copied into csSubList by TransferSelected, and OK writes the current row's
 * fields into the caller's boxes given to SetParameters.
 */
#include "forms/untlstMain.h"

#include "core/dmMain.h"
#include "core/untGeneral.h"
#include "platform/ui/handler.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/window.h"
#include "ui_untlstMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

// Process-wide, not per window: spListBeforeOpen limits @RECORDCOUNT only while this is true and
// then clears it, so only the very first list opening in the run is limited.
bool FirstListOpen = true;
// Reset to true at the start of each TransferSelected; AddRowToSubList sets it false when the user
// confirms stopping, and then aborts the transfer.
bool TransferContinue = true;

namespace {

// Empty-view text for both grids; edtDefaultKeyDown sets it again at each search.
const QString kEmptyDataText = QStringLiteral("Gösterilecek Veri Bulunamadı");

// The window's fonts are set in code: they have pixel heights, and a .ui file holds fonts in
// points only.
QFont tahoma(int APixelSize, bool ABold = false) {
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(APixelSize);
    f.setBold(ABold);
    return f;
}

// Both the main Return key and the keypad Enter key count as Enter.
bool isEnter(int AKey) {
    return AKey == Qt::Key_Return || AKey == Qt::Key_Enter;
}

} // namespace

// Used when no derived list adds fields or columns between the two stages; the derived lists call
// the layout-only constructor and Create themselves.
TfrmlstMain::TfrmlstMain(QWidget* AOwner, bool AMultiSelect, const QString& AIndexFieldName,
                         const QString& ASetFieldName, const QString& ASetFieldValue)
    : TfrmlstMain(LayoutOnly{}, AOwner) {
    Create(AMultiSelect, AIndexFieldName, ASetFieldName, ASetFieldValue);
}

// Component pointers are copied out of ui so handlers and derived lists use them directly. spList
// gets the main connection only when dmdPrj exists, and a derived list may replace it before
// Create.
TfrmlstMain::TfrmlstMain(LayoutOnly, QWidget* AOwner) : QDialog(AOwner), ui(new Ui::TfrmlstMain) {
    ui->setupUi(this);
    pnlTop = ui->pnlTop;
    edtDefault = ui->edtDefault;
    pnlCenter = ui->pnlCenter;
    grdList = ui->grdList;
    grdListDBTableView1 = ui->grdListDBTableView1;
    grdSubList = ui->grdSubList;
    grdSubListDBTableView1 = ui->grdSubListDBTableView1;
    pnlBottom = ui->pnlBottom;
    btnOk = ui->btnOk;
    btnCancel = ui->btnCancel;
    btnSelect = ui->btnSelect;
    pBar = ui->pBar;
    sBar = ui->sBar;
    spList.setObjectName(QStringLiteral("spList"));
    if (dmdPrj)
        spList.setConnection(&dmdPrj->ConnMain);
    csSubList.setObjectName(QStringLiteral("csSubList"));

    // Fixed dialog size of 224 by 282.
    widgets::makeFixedDialogWindow(this, QSize(224, 282), true);
    setFont(tahoma(11));
    edtDefault->setFont(tahoma(11));

    grdList->setView(grdListDBTableView1);
    grdList->setFont(tahoma(9));
    grdListDBTableView1->setIncrementalSearch(true);
    grdListDBTableView1->setRowDragEnabled(true);
    grdListDBTableView1->setEmptyDataText(kEmptyDataText);
    grdListDBTableView1->setHeaderStyle(tahoma(9, true), QColor(128, 0, 0));
    grdListDBTableView1->setSelectionStyle(tahoma(9, true), Qt::black);
    // Provisional: Create sets the list's multi-select from its AMultiSelect argument.
    grdListDBTableView1->setMultiSelect(true);
    grdListDBTableView1->setCustomDrawCell([this](grid::CellDraw& ACell) {
        grdListDBTableView1CustomDrawCell(grdListDBTableView1, ACell);
    });
    grdListDBTableView1->setDataSet(&spList);

    grdSubList->setView(grdSubListDBTableView1);
    grdSubList->setFont(tahoma(11));
    grdSubListDBTableView1->setMultiSelect(true);
    grdSubListDBTableView1->setDeletingEnabled(true);
    grdSubListDBTableView1->setAcceptRowDrops(true);
    grdSubListDBTableView1->setEmptyDataText(kEmptyDataText);
    grdSubListDBTableView1->setHeaderStyle(tahoma(9, true), QColor(128, 0, 0));
    grdSubListDBTableView1->setDataSet(&csSubList);

    for (QPushButton* b : {btnOk, btnCancel, btnSelect})
        b->setFont(tahoma(11, true));
    // Tag 0 means the sub-list is collapsed; btnSelectClick flips it between 0 and 1.
    btnSelect->setProperty("Tag", 0);

    // Panel 0 carries the status text and panel 1 the record count, which spListAfterOpen and
    // spListReadFinished fill.
    sBar->addPanel(120, QStringLiteral("Kayıt Sayısı"));
    sBar->addPanel(80);

    // spListBeforeOpen is not virtual, so this lambda always calls the base version; a derived
    // list with its own before-open step must install its own callback, as the article list does.
    spList.setBeforeOpen([this](grid::ProcDataSet& DataSet) { spListBeforeOpen(DataSet); });
    spList.setAfterOpen([this](grid::ProcDataSet& DataSet) { spListAfterOpen(DataSet); });
    connect(&spList, &grid::ProcDataSet::readFinished, this,
            [this] { spListReadFinished(spList); });
    // The handler may throw a DbError for a non-search opening; running it through runHandler
    // keeps the error from leaving the signal.
    connect(&spList, &grid::ProcDataSet::readFailed, this, [this](const QString& AMessage) {
        widgets::runHandler([&] { spListReadFailed(spList, AMessage); });
    });

    // A button's modal result is taken whatever its handler does.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        widgets::runHandler([this] { btnOkClick(btnOk); });
        done(QDialog::Accepted);
    });
    // btnCancelClick already closes the window; done runs only if it is still visible, so the
    // result is not set twice.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        widgets::runHandler([this] { btnCancelClick(btnCancel); });
        if (isVisible())
            done(QDialog::Rejected);
    });
    widgets::connectHandler(btnSelect, &QPushButton::clicked, this, &TfrmlstMain::btnSelectClick);
    widgets::connectHandler(grdListDBTableView1, &grid::DataGridView::dblClick, this,
                            &TfrmlstMain::grdListDBTableView1DblClick);
    widgets::connectHandler(grdListDBTableView1, &grid::DataGridView::keyDown, this,
                            &TfrmlstMain::grdListDBTableView1KeyDown);
    widgets::connectHandler(grdSubListDBTableView1, &grid::DataGridView::dblClick, this,
                            &TfrmlstMain::grdSubListDBTableView1DblClick);
    widgets::connectHandler(grdSubListDBTableView1, &grid::DataGridView::keyDown, this,
                            &TfrmlstMain::grdSubListDBTableView1KeyDown);
    widgets::connectHandler(grdSubListDBTableView1, &grid::DataGridView::dragOver, this,
                            &TfrmlstMain::grdSubListDBTableView1DragOver);
    widgets::connectHandler(grdSubListDBTableView1, &grid::DataGridView::dragDrop, this,
                            &TfrmlstMain::grdSubListDBTableView1DragDrop);

    // Key preview: the window's handlers see every key of its controls first.
    installEventFilter(this);
    // Covers the children that exist now; the search boxes made later in FormCreate install the
    // filter themselves.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    widgets::trackKeyState();
}

TfrmlstMain::~TfrmlstMain() {
    // The data sets go before the base window: the views must not read them meanwhile.
    grdListDBTableView1->setDataSet(nullptr);
    grdSubListDBTableView1->setDataSet(nullptr);
    // Deleted after both views have been detached from their data sets.
    delete ui;
}

// Shared by every list. The sub-list starts collapsed to height 0 even in multi-select mode, and
// btnSelectClick expands it; the sub-list, the select button and the progress bar exist for
// multi-select only.
void TfrmlstMain::Create(bool AMultiSelect, const QString& AIndexFieldName,
                         const QString& ASetFieldName, const QString& ASetFieldValue) {
    // 1-4
    SetFieldName = ASetFieldName;
    SetFieldValue = ASetFieldValue;
    grdListDBTableView1->setMultiSelect(AMultiSelect);
    grdSubList->setFixedHeight(0);
    grdSubList->setVisible(AMultiSelect);
    btnSelect->setVisible(AMultiSelect);
    pBar->setVisible(AMultiSelect);
    IndexFieldName = AIndexFieldName;

    // From here on a field's display width is a pixel width.
    for (int i = 0; i < grdListDBTableView1->columnCount(); ++i) {
        grid::Column* c = grdListDBTableView1->column(i);
        if (grid::DataField* f = spList.findField(c->fieldName()))
            f->displayWidth = c->width();
    }

    // The sub-list table: the list's fields, an auto-increment one as a plain integer.
    csSubList.close();
    csSubList.clearFieldDefs();
    for (int i = 0; i < spList.fieldCount(); ++i) {
        const grid::DataField& f = spList.field(i);
        // Fields are added in spList's order, so field i of csSubList matches field i of spList;
        // AddRowToSubList copies values by that index.
        csSubList.addFieldDef(
            f.fieldName,
            f.dataType == grid::FieldType::AutoInc ? grid::FieldType::Integer : f.dataType, f.size);
    }
    csSubList.createDataSet();

    // 9
    for (int i = 0; i < spList.fieldCount(); ++i) {
        const grid::DataField& f = spList.field(i);
        grid::DataField& s = csSubList.fieldByName(f.fieldName);
        s.tag = f.tag;
        s.displayLabel = f.displayName();
        s.displayWidth = f.displayWidth;
        s.visible = f.visible;
        // A numeric field without its own display format gets this default one.
        if (s.isNumeric() && s.displayFormat.isEmpty())
            s.displayFormat = QStringLiteral("0,.##0");
    }

    // 10
    for (int i = 0; i < csSubList.fieldCount(); ++i) {
        const grid::DataField& s = csSubList.field(i);
        // Column names follow the same view-name plus field-name scheme as AddListColumn.
        grid::Column* c = grdSubListDBTableView1->addColumn(
            grdSubListDBTableView1->objectName() + s.fieldName, s.fieldName);
        c->setVisible(s.visible);
    }

    // Sub-list columns first, then the list's: the field's width, or its Tag when set.
    const auto applyWidths = [](grid::DataGridView* AView, grid::DataSet& ADataSet) {
        for (int i = 0; i < AView->columnCount(); ++i) {
            grid::Column* c = AView->column(i);
            const grid::DataField* f = ADataSet.findField(c->fieldName());
            if (!f)
                continue;
            // Example: a field with displayWidth 76 and tag 100 ends at width 100; with tag 0 it
            // stays at 76.
            c->setWidth(f->displayWidth);
            if (f->tag != 0)
                c->setWidth(f->tag);
        }
    };
    applyWidths(grdSubListDBTableView1, csSubList);
    applyWidths(grdListDBTableView1, spList);

    // An error in the creation handler is shown; the window is still created.
    widgets::runHandler([this] { FormCreate(this); });
    widgets::pinToTopLeft(this);
}

// Auto-increment fields are read-only. The returned pointer is the field held by spList; derived
// lists keep it to set precision and other settings.
grid::DataField* TfrmlstMain::AddListField(const QString& AFieldName, grid::FieldType AType,
                                           int ASize, const QString& ADisplayLabel, bool AVisible) {
    grid::DataField f(AFieldName, AType, ASize);
    f.displayLabel = ADisplayLabel;
    f.visible = AVisible;
    f.readOnly = AType == grid::FieldType::AutoInc;
    return spList.addField(f);
}

grid::Column* TfrmlstMain::AddListColumn(const QString& AFieldName, bool AVisible, int AWidth) {
    grid::Column* c =
        grdListDBTableView1->addColumn(grdListDBTableView1->objectName() + AFieldName, AFieldName);
    c->setWidth(AWidth);
    c->setVisible(AVisible);
    return c;
}

// The generated search boxes copy edtDefault's height and font in FormCreate, so this must run
// before Create.
void TfrmlstMain::UseSmallSearchBoxes() {
    edtDefault->setGeometry(edtDefault->x(), edtDefault->y(), edtDefault->width(), 19);
    edtDefault->setFont(tahoma(9));
}

// btnOkClick writes into these boxes. A null box, an empty name or a name with no field in spList
// leaves that box untouched.
void TfrmlstMain::SetParameters(QLineEdit* AIDObj, const QString& AIDFieldName, QLineEdit* ARetObj,
                                const QString& ARetFieldName) {
    IDObj = AIDObj;
    IDFieldName = AIDFieldName;
    RetObj = ARetObj;
    RetFieldName = ARetFieldName;
}

QList<QLineEdit*> TfrmlstMain::SearchBoxes() const {
    QList<QLineEdit*> boxes;
    // edtDefault is only the template for size, font and palette and is never a search box itself.
    for (QObject* o : pnlTop->children())
        if (auto* box = qobject_cast<QLineEdit*>(o); box && box != edtDefault)
            boxes << box;
    return boxes;
}

QLineEdit* TfrmlstMain::FindSearchBox(QStringView AName) const {
    // The first box whose name matches wins.
    for (QLineEdit* box : SearchBoxes())
        if (box->objectName().compare(AName, Qt::CaseInsensitive) == 0)
            return box;
    return nullptr;
}

void TfrmlstMain::FormCreate(QObject* /*Sender*/) {
    // 1-3
    move(0, 0);
    // Parameters are refreshed before the boxes are made, because the box loop asks findParam
    // which columns have one.
    spList.setCommandTimeout(60000);
    spList.refreshParameters();

    // One box per visible column with a parameter, packed from the left.
    int left = 0;
    QWidget* previous = nullptr;
    for (int i = 0; i < grdListDBTableView1->columnCount(); ++i) {
        const grid::Column* c = grdListDBTableView1->column(i);
        if (!c->isVisible())
            continue;
        const QString F = c->fieldName();
        if (!spList.findParam(QStringLiteral("@") + F))
            continue;
        auto* box = new QLineEdit(pnlTop);
        box->setObjectName(F);
        // Only the box whose name equals SetFieldName gets the preset value; this comparison is
        // case-sensitive, while FindSearchBox ignores case.
        box->setText(SetFieldName == F ? SetFieldValue : QString());
        box->setGeometry(left, edtDefault->y(), c->width(), edtDefault->height());
        box->setFont(edtDefault->font());
        box->setPalette(edtDefault->palette());
        box->installEventFilter(this);
        box->show();
        // Tab order runs through the boxes from left to right, then to the list, then to the
        // sub-list.
        if (previous)
            QWidget::setTabOrder(previous, box);
        previous = box;
        left += c->width();
    }
    if (previous)
        QWidget::setTabOrder(previous, grdListDBTableView1);
    QWidget::setTabOrder(grdListDBTableView1, grdSubListDBTableView1);

    // 5-6
    OpenList(false);
    sBar->setPanelText(0, QStringLiteral("Lütfen Arama Yapınız"));

    // A preset box searches at once, as Enter in it would.
    if (!SetFieldName.isEmpty()) {
        if (QLineEdit* box = FindSearchBox(SetFieldName)) {
            // A local variable, because the handler takes the key by reference.
            int key = Qt::Key_Return;
            edtDefaultKeyDown(box, key, Qt::NoModifier);
        }
    }
}

void TfrmlstMain::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const QList<QLineEdit*> boxes = SearchBoxes();
    // The first box, when there is one, gets the focus so the user can type a search at once.
    if (!boxes.isEmpty())
        boxes.first()->setFocus();
    else
        grdList->setFocus();
}

bool TfrmlstMain::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses to widgets are handled here. Each handler gets the key by reference, and a
    // handler that clears it (key 0, or a null char) swallows the event.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto* e = static_cast<QKeyEvent*>(event);
    // While rows are transferred, Esc is the transfer's stop key (read at each row) and does
    // not close the window under the transfer.
    if (transferRunning_ && e->key() == Qt::Key_Escape)
        return true;

    int key = e->key();
    // Example for Enter in a search box: FormKeyDown ignores it and FormKeyPress keeps the
    // carriage-return char. edtDefaultKeyDown then runs the search and edtDefaultKeyPress clears
    // char 13, so the event is swallowed. For Esc, FormKeyDown closes the window and FormKeyPress
    // clears char 27, so it stops here.
    FormKeyDown(watched, key, e->modifiers());
    if (key == 0)
        return true;
    QChar ch = e->text().isEmpty() ? QChar() : e->text().at(0);
    if (!ch.isNull()) {
        FormKeyPress(watched, ch);
        if (ch.isNull())
            return true;
    }

    auto* box = qobject_cast<QLineEdit*>(watched);
    // Only the line edits on pnlTop reach the search-box handlers; their errors are shown by
    // runHandler.
    if (box && box->parent() == pnlTop) {
        bool swallowed = false;
        widgets::runHandler([&] {
            edtDefaultKeyDown(box, key, e->modifiers());
            if (key == 0) {
                swallowed = true;
                return;
            }
            if (!ch.isNull()) {
                edtDefaultKeyPress(box, ch);
                swallowed = ch.isNull();
            }
        });
        return swallowed;
    }
    return false;
}

void TfrmlstMain::FormKeyDown(QObject* /*Sender*/, int& Key, Qt::KeyboardModifiers /*Shift*/) {
    // The key is not cleared here; FormKeyPress swallows the Esc char.
    if (Key == Qt::Key_Escape)
        close();
}

void TfrmlstMain::FormKeyPress(QObject* /*Sender*/, QChar& Key) {
    // Clearing the Esc char makes eventFilter swallow the event, so no control sees it.
    if (Key == QChar(27))
        Key = QChar();
}

void TfrmlstMain::edtDefaultKeyDown(QObject* /*Sender*/, int& Key,
                                    Qt::KeyboardModifiers /*Shift*/) {
    // Down moves from a search box into the list.
    if (Key == Qt::Key_Down) {
        grdList->setFocus();
        return;
    }
    if (!isEnter(Key))
        return;
    // A search would close the result under a running transfer: it is refused until the
    // transfer has ended.
    if (transferRunning_)
        return;

    grdListDBTableView1->setEmptyDataText(kEmptyDataText);
    spList.close();
    spList.refreshParameters();
    try {
        for (QLineEdit* box : SearchBoxes()) {
            // Blank or whitespace-only boxes set no parameter, but a filled box passes its text
            // untrimmed.
            if (TrimText(box->text()).isEmpty())
                continue;
            if (db::Parameter* p = spList.findParam(QStringLiteral("@") + box->objectName()))
                p->setAsString(box->text());
        }
        // An exception thrown while setting a parameter or opening is shown as a parameter
        // message; if it comes from setting a parameter, the list stays closed.
        OpenList(true);
    } catch (const std::exception& e) {
        widgets::showInformationFor(this, QStringLiteral("Parametre Hatalı\r\n") +
                                              QString::fromUtf8(e.what()));
    }
}

void TfrmlstMain::edtDefaultKeyPress(QObject* /*Sender*/, QChar& Key) {
    // Clearing the Enter char makes eventFilter swallow it after the search has run.
    if (Key == QChar(13))
        Key = QChar();
}

void TfrmlstMain::spListBeforeOpen(grid::ProcDataSet& DataSet) {
    if (!FirstListOpen)
        return;
    // The flag is cleared even when the procedure has no @RECORDCOUNT parameter.
    if (db::Parameter* p = DataSet.findParam(u"@RECORDCOUNT"))
        p->setAsInteger(100);
    FirstListOpen = false;
}

void TfrmlstMain::spListAfterOpen(grid::ProcDataSet& DataSet) {
    sBar->setPanelText(0, QStringLiteral("Gösterilen Kayıt Sayısı"));
    // The count of the whole result: shown once its last row has been read (readFinished).
    sBar->setPanelText(1, DataSet.isReadComplete() ? QString::number(DataSet.recordCount())
                                                   : QString());
}

void TfrmlstMain::OpenList(bool ASearch) {
    // Both values are kept for spListReadFailed: the flag decides how a failure is reported, and
    // the texts are restored on failure.
    openedBySearch_ = ASearch;
    statusBeforeOpen_ = {sBar->panelText(0), sBar->panelText(1)};
    spList.open();
}

void TfrmlstMain::spListReadFinished(grid::ProcDataSet& DataSet) {
    sBar->setPanelText(1, QString::number(DataSet.recordCount()));
}

void TfrmlstMain::spListReadFailed(grid::ProcDataSet& /*DataSet*/, const QString& AMessage) {
    // As a failed opening: the list is empty and the status bar shows what it showed before.
    sBar->setPanelText(0, statusBeforeOpen_[0]);
    sBar->setPanelText(1, statusBeforeOpen_[1]);
    // A search failure is only a message. For the opening at creation the DbError is raised inside
    // the runHandler set up for the readFailed connection.
    if (openedBySearch_)
        widgets::showInformationFor(this, QStringLiteral("Parametre Hatalı\r\n") + AMessage);
    else
        throw db::DbError(AMessage);
}

void TfrmlstMain::grdListDBTableView1CustomDrawCell(QObject* /*Sender*/, grid::CellDraw& ACell) {
    // Example: records 0 and 2 get the light blue (236, 242, 249), and records 1 and 3 get the
    // palette's tooltip base colour.
    ACell.brushColor = ACell.recordIndex % 2 == 0
                           ? QColor(236, 242, 249)
                           : QApplication::palette().color(QPalette::ToolTipBase);
}

// ---- selection and sub-list ----

void TfrmlstMain::TransferSelected() {
    // The list and the buttons are disabled because AddRowToSubList processes events on each row.
    // transferRunning_ blocks Esc from closing the window and blocks new searches. cleanUp runs on
    // both a normal end and an exception, and the exception, including a stop, is rethrown
    // afterwards.
    TransferContinue = true;
    grdList->setEnabled(false);
    pnlBottom->setEnabled(false);
    transferRunning_ = true;
    const auto cleanUp = [this] {
        pBar->setValue(0);
        grdList->setEnabled(true);
        pnlBottom->setEnabled(true);
        grdList->setFocus();
        transferRunning_ = false;
    };
    try {
        // The progress range is the number of selected rows; each row adds one.
        pBar->setRange(0, grdListDBTableView1->selectedRowCount());
        grdListDBTableView1->forEachSelectedRow(
            [this](int ARowIndex, const grid::RowInfo& ARowInfo) {
                AddRowToSubList(ARowIndex, ARowInfo);
            });
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}

void TfrmlstMain::AddRowToSubList(int /*ARowIndex*/, const grid::RowInfo& ARowInfo) {
    // Esc held down asks whether to stop; confirming sets TransferContinue false, and the throw
    // ends the whole transfer.
    if (widgets::isKeyDown(Qt::Key_Escape))
        TransferContinue = !widgets::confirmFor(this, QStringLiteral("Aktarım durdurulsun mu ?"));
    if (!TransferContinue)
        throw widgets::SilentAbort();

    pBar->setValue(pBar->value() + 1);

    const int record = ARowInfo.recordIndex;
    // With an index field, a row whose key is already in the sub-list (letter case ignored) is
    // skipped, but it still counts on the progress bar.
    if (!IndexFieldName.isEmpty()) {
        const QVariant key =
            grdListDBTableView1->recordValue(record, spList.fieldIndex(IndexFieldName));
        if (csSubList.locate(IndexFieldName, key, Qt::CaseInsensitive)) {
            QCoreApplication::processEvents();
            return;
        }
    }

    csSubList.append();
    // Copies by index, relying on csSubList having spList's fields in the same order.
    for (int i = 0; i < spList.fieldCount(); ++i)
        csSubList.setValue(i, grdListDBTableView1->recordValue(record, i));
    csSubList.post();
    // Lets the progress bar repaint and the Esc key be noticed between rows.
    QCoreApplication::processEvents();
}

void TfrmlstMain::btnOkClick(QObject* /*Sender*/) {
    // An empty sub-list takes the current selection first. A stopped transfer throws out of here,
    // and the click wrapper still accepts the dialog.
    if (csSubList.recordCount() == 0)
        TransferSelected();
    // With the list closed or no current row, nothing is written into the caller's boxes.
    if (!spList.isActive() || spList.currentRecord() < 0)
        return;
    // The return box first: the caller's identifier box may reload it when it changes.
    if (RetObj && !RetFieldName.isEmpty() && spList.findField(RetFieldName))
        RetObj->setText(spList.currentText(RetFieldName));
    if (IDObj && !IDFieldName.isEmpty() && spList.findField(IDFieldName))
        IDObj->setText(spList.currentText(IDFieldName));
}

void TfrmlstMain::btnCancelClick(QObject* /*Sender*/) {
    close();
}

void TfrmlstMain::btnSelectClick(QObject* /*Sender*/) {
    // Tag 0 expands the sub-list to 155 pixels; tag 1 collapses it back to height 0.
    if (btnSelect->property("Tag").toInt() == 0) {
        btnSelect->setProperty("Tag", 1);
        grdSubList->setFixedHeight(155);
        btnSelect->setText(QStringLiteral("Seçilenleri Gizle"));
    } else {
        btnSelect->setProperty("Tag", 0);
        grdSubList->setFixedHeight(0);
        btnSelect->setText(QStringLiteral("Seçilenleri Göster"));
    }
}

void TfrmlstMain::grdListDBTableView1DblClick(QObject* /*Sender*/) {
    TransferSelected();
    // isHidden is true only when multi-select is off; a multi-select list with a collapsed
    // sub-list does not accept here.
    if (grdSubList->isHidden())
        btnOk->click();
}

void TfrmlstMain::grdListDBTableView1KeyDown(QObject* /*Sender*/, int& Key,
                                             Qt::KeyboardModifiers Shift) {
    // Ctrl+Enter acts like a double-click.
    if (isEnter(Key) && (Shift & Qt::ControlModifier)) {
        TransferSelected();
        if (grdSubList->isHidden())
            btnOk->click();
    } else if (isEnter(Key)) {
        // Plain Enter copies a single selected row only into an empty sub-list, then always clicks
        // OK; btnOkClick itself transfers when the sub-list is still empty.
        if (grdListDBTableView1->selectedRowCount() == 1 && csSubList.recordCount() == 0)
            TransferSelected();
        btnOk->click();
    } else if (Key == Qt::Key_Up) {
        // Up jumps out of the list only when it is open and on its first row, or has no current
        // row.
        if (!spList.isActive() || spList.currentRecord() > 0)
            return;
        // The focus goes to the box of the first visible column that has one.
        for (int i = 0; i < grdListDBTableView1->columnCount(); ++i) {
            const grid::Column* c = grdListDBTableView1->column(i);
            if (!c->isVisible())
                continue;
            if (QLineEdit* box = FindSearchBox(c->fieldName())) {
                box->setFocus();
                return;
            }
        }
    }
}

void TfrmlstMain::grdSubListDBTableView1DblClick(QObject* /*Sender*/) {
    try {
        // Any std::exception from deleting the current sub-list row is ignored.
        csSubList.deleteCurrent();
    } catch (const std::exception&) {
    }
}

void TfrmlstMain::grdSubListDBTableView1DragOver(QObject* /*Sender*/, QObject* Source,
                                                 bool& Accept) {
    // Drags from any data grid view are accepted.
    Accept = qobject_cast<grid::DataGridView*>(Source) != nullptr;
}

void TfrmlstMain::grdSubListDBTableView1DragDrop(QObject* /*Sender*/, QObject* /*Source*/) {
    // The drop copies the list's current selection whatever the drag source was.
    TransferSelected();
}

void TfrmlstMain::grdSubListDBTableView1KeyDown(QObject* /*Sender*/, int& /*Key*/,
                                                Qt::KeyboardModifiers /*Shift*/) {}
