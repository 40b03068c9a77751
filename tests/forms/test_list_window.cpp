// The lookup-list window itself (search, sub-list, selection protocol), on a small list of
// its own in the copy of the demo database.
#include "platform/ui/key_state.h"
#include "platform/ui/progress_bar.h"
#include "platform/ui/status_bar.h"
#include "tests/forms/list_fixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

// A list of five rows: ID (hidden), KOD (box), TUTAR (no box), ADI (box, Tag 40).
class TfrmlstTest : public TfrmlstMain {
  public:
    // Builds the window in three steps: layout only, then the list fields and columns, then
    // Create. Create runs last, once every field and column is declared. The optional arguments
    // pass through to Create as the index field for duplicate checks and the preset search's field
    // and value. The last AddListField argument decides visibility, so ID is the one hidden field.
    TfrmlstTest(bool AMultiSelect, const QString& AIndexFieldName = {},
                const QString& ASetFieldName = {}, const QString& ASetFieldValue = {})
        : TfrmlstMain(LayoutOnly{}, nullptr) {
        setWindowTitle("Test Listesi");
        spList.setProcedureName("SP_TEST_LIST;1");
        AddListField("ID", grid::FieldType::AutoInc, 0, {}, false);
        AddListField("KOD", grid::FieldType::String, 10, "Kod", true);
        AddListField("TUTAR", grid::FieldType::FmtBcd, 6, "Tutar", true);
        // The tag of 40 gives ADI the width that both grids and its search box use, instead of the
        // 70 given to AddListColumn.
        AddListField("ADI", grid::FieldType::String, 30, {}, true)->tag = 40;
        AddListColumn("ID", false, 64);
        AddListColumn("KOD", true, 60);
        AddListColumn("TUTAR", true, 80);
        AddListColumn("ADI", true, 70);
        Create(AMultiSelect, AIndexFieldName, ASetFieldName, ASetFieldValue);
    }
};

// The base fixture connects the data module. This SetUp then gives the copied demo database its
// own table, rows and stored procedure, so every test starts from the same five rows.
class ListWindow : public ListTest {
  protected:
    void SetUp() override {
        ListTest::SetUp();
        // The procedure body is a SQL string literal, so its quotes are doubled. abs of the
        // smallest 64-bit integer raises SQLite's "integer overflow" error, which the failure
        // tests look for in the message. @KOD and @ADI are the only registered parameters, so only
        // KOD and ADI get search boxes.
        execSql(folder.databasePath(),
                {"CREATE TABLE TEST_ROWS (ID INTEGER PRIMARY KEY, KOD VARCHAR(10), "
                 "TUTAR DECIMAL(21,6), ADI VARCHAR(30))",
                 "INSERT INTO TEST_ROWS VALUES (1, 'ab', 12.5, 'Bir'), (2, 'AB', 1234.5, 'İki'), "
                 "(3, 'cd', 0, 'Üç'), (4, 'ef', NULL, 'Dört'), (5, 'gh', 7, 'Beş')",
                 // 'boom' makes the procedure fail on its first row; 'late' lists every row
                 // and fails on the row with ID 1500.
                 "INSERT INTO SYS_PROCEDURES VALUES ('SP_TEST_LIST', 'SELECT ID, KOD, TUTAR, ADI "
                 "FROM TEST_ROWS WHERE (@KOD IS NULL OR @KOD = ''late'' OR KOD = @KOD) AND (@ADI "
                 "IS NULL OR ADI = @ADI) AND (CASE WHEN @KOD = ''boom'' THEN "
                 "abs(-9223372036854775807 - 1) ELSE 1 END) AND (CASE WHEN @KOD = ''late'' AND "
                 "ID = 1500 THEN abs(-9223372036854775807 - 1) ELSE 1 END) ORDER BY ID')",
                 "INSERT INTO SYS_PROCEDURE_PARAMS VALUES ('SP_TEST_LIST', 1, '@KOD', 'varchar', "
                 "10), ('SP_TEST_LIST', 2, '@ADI', 'varchar', 30)"});
    }

    // Records a failure instead of aborting, since ASSERT cannot be used in a function that
    // returns a value. A missing box comes back as null.
    QLineEdit* box(TfrmlstMain* frm, const char* name) {
        QLineEdit* b = frm->FindSearchBox(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }

    // Both boxes are set, so an empty adi clears ADI. Then Enter in the KOD box runs the search.
    void search(TfrmlstMain* frm, const QString& kod, const QString& adi = {}) {
        box(frm, "KOD")->setText(kod);
        box(frm, "ADI")->setText(adi);
        QTest::keyClick(box(frm, "KOD"), Qt::Key_Return);
    }

    // Click, then shift-click: a contiguous range in extended selection, or a single row when
    // first equals last.
    static void selectRows(TfrmlstMain* frm, int first, int last) {
        clickRow(frm->grdListDBTableView1, first);
        if (last != first)
            clickRow(frm->grdListDBTableView1, last, Qt::ShiftModifier);
    }

    // Rows 6 to last after the fixture's five: KOD "k0006" ..., TUTAR the ID.
    void addRows(int last) {
        // The recursive CTE counts from 6 up to last. printf('k%04d') makes 6 into "k0006" and
        // 2000 into "k2000", while TUTAR is the ID and ADI is "Satır " followed by the ID.
        execSql(folder.databasePath(),
                {QString("WITH RECURSIVE N(I) AS (SELECT 6 UNION ALL SELECT I + 1 FROM N WHERE I "
                         "< %1) INSERT INTO TEST_ROWS SELECT I, printf('k%04d', I), I, 'Satır ' "
                         "|| I FROM N")
                     .arg(last)});
    }

    // Runs the event loop until the list has read the rest of its rows.
    static bool readToTheEnd(TfrmlstMain* frm) {
        // Waits at most 30 seconds, handing each pass of the event loop up to 10 ms. It returns
        // the final state, so the caller can ASSERT on it.
        QDeadlineTimer deadline(30000);
        while (!frm->spList.isReadComplete() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return frm->spList.isReadComplete();
    }

    // Column 0 of the sub-list is ID, so this gives the transferred rows' IDs in sub-list order.
    static std::vector<qlonglong> subListIds(TfrmlstMain* frm) {
        std::vector<qlonglong> ids;
        for (int r = 0; r < frm->csSubList.recordCount(); ++r)
            ids.push_back(frm->csSubList.value(r, 0).toLongLong());
        return ids;
    }
};

// ---- construction and opening ----

TEST_F(ListWindow, SubListTableTakesTheListFieldsAndFormatsNumbers) {
    // The sub-list mirrors the list's fields at construction and starts empty.
    TfrmlstTest frm(true);
    grid::MemTable& sub = frm.csSubList;
    ASSERT_EQ(sub.fieldCount(), 4);
    const struct {
        const char* name;
        grid::FieldType type;
        int size;
        const char* label;
        bool visible;
        int width; // of the sub-list column and of the list column
    } fields[] = {
        {"ID", grid::FieldType::Integer, 0, "ID", false, 64}, // auto-increment becomes integer
        {"KOD", grid::FieldType::String, 10, "Kod", true, 60},
        {"TUTAR", grid::FieldType::FmtBcd, 6, "Tutar", true, 80},
        {"ADI", grid::FieldType::String, 30, "ADI", true, 40}, // Tag 40 beats the design width
    };
    for (int i = 0; i < 4; ++i) {
        const auto& e = fields[i];
        SCOPED_TRACE(e.name);
        const grid::DataField& f = sub.field(i);
        EXPECT_EQ(f.fieldName, e.name);
        EXPECT_EQ(f.dataType, e.type);
        EXPECT_EQ(f.size, e.size);
        EXPECT_EQ(f.displayLabel, e.label);
        EXPECT_EQ(f.visible, e.visible);
        // Numeric fields get the "0,.##0" display format; every other field gets none.
        EXPECT_EQ(f.displayFormat, f.isNumeric() ? "0,.##0" : "");
        EXPECT_EQ(frm.grdSubListDBTableView1->column(i)->fieldName(), e.name);
        EXPECT_EQ(frm.grdSubListDBTableView1->isColumnHidden(i), !e.visible);
        EXPECT_EQ(frm.grdSubListDBTableView1->column(i)->width(), e.width);
        EXPECT_EQ(frm.grdListDBTableView1->column(i)->width(), e.width);
        // Qt reports a hidden column's drawn width as 0, so only visible columns are checked
        // against their drawn width.
        if (e.visible)
            EXPECT_EQ(frm.grdSubListDBTableView1->columnWidth(i), e.width); // as drawn
    }
    EXPECT_EQ(sub.recordCount(), 0);
}

// The regional settings are set before each window is created, and Ctrl+Enter copies the clicked
// row into the sub-list. For 1234.5 the Turkish settings show "1.234,500" in the sub-list, while
// the list's own unformatted field shows "1234,5". A NULL amount shows as empty text in both.
TEST_F(ListWindow, SubListShowsNumbersWithThreeDecimalsAndGrouping) {
    const struct {
        os::RegionalSettings regional;
        int row;
        const char* shown;
        const char* inList; // the list's own field has no display format
    } cases[] = {
        {os::turkishRegionalSettings(), 0, "12,500", "12,5"},
        {os::turkishRegionalSettings(), 1, "1.234,500", "1234,5"},
        {os::turkishRegionalSettings(), 2, "0,000", "0"},
        {os::turkishRegionalSettings(), 3, "", ""},
        {os::RegionalSettings{}, 0, "12.500", "12.5"},
        {os::RegionalSettings{}, 1, "1,234.500", "1234.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        os::setRegionalSettings(c.regional);
        TfrmlstTest frm(true);
        clickRow(frm.grdListDBTableView1, c.row);
        QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);
        ASSERT_EQ(frm.csSubList.recordCount(), 1);
        EXPECT_EQ(cellText(frm.grdSubListDBTableView1, 0, "TUTAR"), c.shown);
        EXPECT_EQ(cellText(frm.grdListDBTableView1, c.row, "TUTAR"), c.inList);
    }
}

// Boxes go left to right in pnlTop at y 6 with height 21, each as wide as its column. KOD is 60
// wide at x 0, and ADI follows at x 60 with its tagged width of 40. edtDefault only lends its font
// and stays hidden.
TEST_F(ListWindow, SearchBoxesArePackedFromTheLeftForVisibleColumnsWithAParameter) {
    TfrmlstTest frm(false);
    const QList<QLineEdit*> boxes = frm.SearchBoxes();
    ASSERT_EQ(boxes.size(), 2); // TUTAR has no parameter, ID is hidden
    EXPECT_EQ(boxes[0]->objectName(), "KOD");
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 6, 60, 21));
    EXPECT_EQ(boxes[1]->objectName(), "ADI");
    EXPECT_EQ(boxes[1]->geometry(), QRect(60, 6, 40, 21)); // not under its column, at 140
    for (QLineEdit* b : boxes) {
        EXPECT_EQ(b->parent(), frm.pnlTop);
        EXPECT_EQ(b->font(), frm.edtDefault->font());
        EXPECT_FALSE(b->isHidden());
    }
    EXPECT_TRUE(frm.edtDefault->isHidden());
}

// A box holding only spaces, tabs or line breaks sends nothing, and all five rows come back. Any
// other text is sent as typed: " ab" with its leading space matches no row. SQLite's = is
// case-sensitive, so "ab" and "AB" each find one row.
TEST_F(ListWindow, SearchSendsNonBlankBoxesAsTyped) {
    const struct {
        const char* kod;
        const char* adi;
        QVariant sentKod;
        QVariant sentAdi;
        int rows;
    } cases[] = {
        {"", "", {}, {}, 5},       {"   ", "\t \r", {}, {}, 5}, {"ab", "", "ab", {}, 1},
        {" ab", "", " ab", {}, 0}, {"", "Bir ", {}, "Bir ", 0}, {"AB", "İki", "AB", "İki", 1},
        {"zz", "", "zz", {}, 0},
    };
    TfrmlstTest frm(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kod) + "|" + c.adi);
        search(&frm, c.kod, c.adi);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(sentValue(&frm, "@KOD"), c.sentKod);
        EXPECT_EQ(sentValue(&frm, "@ADI"), c.sentAdi);
        EXPECT_EQ(frm.spList.recordCount(), c.rows);
        EXPECT_EQ(frm.grdListDBTableView1->model()->rowCount(), c.rows);
        EXPECT_EQ(frm.grdListDBTableView1->emptyDataText(), "Gösterilecek Veri Bulunamadı");
        EXPECT_EQ(frm.sBar->panelText(0), "Gösterilen Kayıt Sayısı");
        EXPECT_EQ(frm.sBar->panelText(1), QString::number(c.rows));
        EXPECT_EQ(box(&frm, "KOD")->text(), c.kod); // boxes keep their texts
    }
}

// The first search leaves a count of 1. The failing "boom" search then shows its message, empties
// the grid and closes the data set, but leaves that earlier count and the typed text in place.
TEST_F(ListWindow, FailedSearchReportsTheErrorAndLeavesTheListEmpty) {
    TfrmlstTest frm(false);
    search(&frm, "cd");
    ASSERT_EQ(frm.sBar->panelText(1), "1");
    box(&frm, "KOD")->setText("boom");
    QTest::keyClick(box(&frm, "KOD"), Qt::Key_Return);

    ASSERT_EQ(messages.shown.size(), 1u);
    const widgets::MessageRequest& m = messages.shown[0];
    EXPECT_EQ(m.icon, widgets::BoxIcon::Information);
    EXPECT_TRUE(m.text.startsWith("Parametre Hatalı\r\n")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("integer overflow")) << m.text.toStdString();
    // The message box is placed at x 1, a quarter of the window's frame height down.
    EXPECT_EQ(m.topLeft, QPoint(1, frm.frameGeometry().height() / 4));
    EXPECT_FALSE(frm.spList.isActive());
    EXPECT_EQ(frm.grdListDBTableView1->model()->rowCount(), 0);
    EXPECT_EQ(frm.sBar->panelText(0), "Gösterilen Kayıt Sayısı");
    EXPECT_EQ(frm.sBar->panelText(1), "1");
    EXPECT_EQ(box(&frm, "KOD")->text(), "boom");
}

// A preset matches a box by exact field name. "kod" runs the search without filling the box, while
// a column without a box, an unknown field or an empty name leaves the opening status. Every case
// ends with all five rows.
TEST_F(ListWindow, PresetSearchBox) {
    const struct {
        const char* field;
        const char* value;
        const char* boxText;
        const char* status;
        int rows;
    } cases[] = {
        {"KOD", "cd", "cd", "Gösterilen Kayıt Sayısı", 1},
        {"kod", "cd", "", "Gösterilen Kayıt Sayısı", 5}, // searched, but not pre-filled
        {"TUTAR", "0", "", "Lütfen Arama Yapınız", 5},   // a column without a box
        {"NOPE", "cd", "", "Lütfen Arama Yapınız", 5},
        {"", "", "", "Lütfen Arama Yapınız", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        TfrmlstTest frm(false, {}, c.field, c.value);
        EXPECT_EQ(box(&frm, "KOD")->text(), c.boxText);
        EXPECT_EQ(frm.sBar->panelText(0), c.status);
        EXPECT_EQ(frm.sBar->panelText(1), QString::number(c.rows));
        EXPECT_EQ(frm.spList.recordCount(), c.rows);
    }
}

// The procedure is redefined without TUTAR, so opening cannot supply the declared TUTAR field and
// fails with an error naming it. The window is still built with both boxes, and the preset fills
// KOD, but no search runs.
TEST_F(ListWindow, FailedFirstOpeningShowsTheErrorAndTheWindowStillComesUp) {
    execSql(folder.databasePath(), {"DELETE FROM TEST_ROWS WHERE ID = 1"});
    execSql(folder.databasePath(),
            {"UPDATE SYS_PROCEDURES SET BODY = 'SELECT ID, KOD, ADI FROM TEST_ROWS' WHERE NAME = "
             "'SP_TEST_LIST'"});
    TfrmlstTest frm(false, {}, "KOD", "cd");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    EXPECT_TRUE(messages.shown[0].text.contains("TUTAR")) << messages.shown[0].text.toStdString();
    EXPECT_FALSE(frm.spList.isActive());
    EXPECT_EQ(frm.SearchBoxes().size(), 2);
    EXPECT_EQ(box(&frm, "KOD")->text(), "cd"); // filled, but the preset search did not run
    EXPECT_EQ(frm.sBar->panelText(0), "Kayıt Sayısı");
}

// Even rows take the fixed light blue and odd rows the palette's ToolTipBase, in every column.
TEST_F(ListWindow, RowsAreColouredByRecordIndexSelectedOrNot) {
    TfrmlstTest frm(false);
    const QColor even(236, 242, 249);
    const QColor odd = QApplication::palette().color(QPalette::ToolTipBase);
    QAbstractItemModel* model = frm.grdListDBTableView1->model();
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(model->index(row, col).data(Qt::BackgroundRole).value<QBrush>().color(),
                      row % 2 == 0 ? even : odd)
                << row << "," << col;

    // As drawn: the focused (selected) first row keeps its colour; its text turns bold.
    showActive(&frm);
    ASSERT_EQ(frm.grdListDBTableView1->focusedRecord(), 0);
    const QImage image = frm.grdListDBTableView1->viewport()->grab().toImage();
    // Samples three pixels inside the right edge of the KOD cell to miss its text. Row 0 is
    // focused and selected, yet it keeps the even-row colour.
    for (int row : {0, 1, 2}) {
        const QRect r = frm.grdListDBTableView1->visualRect(model->index(row, 1));
        EXPECT_EQ(image.pixelColor(r.right() - 3, r.center().y()), row % 2 == 0 ? even : odd)
            << row;
    }
}

// In single mode the sub-list, progress bar and pane button are hidden. In both modes the sub-list
// is collapsed to height 0 and the window is 224 by 282.
TEST_F(ListWindow, SelectionModeShapesTheWindow) {
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        TfrmlstTest frm(multi);
        EXPECT_EQ(frm.grdListDBTableView1->selectionMode(),
                  multi ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
        EXPECT_EQ(frm.grdSubList->isHidden(), !multi);
        EXPECT_EQ(frm.pBar->isHidden(), !multi);
        EXPECT_EQ(frm.btnSelect->isHidden(), !multi);
        EXPECT_EQ(frm.grdSubList->height(), 0);
        // The pane button lies outside the visible part of the bottom panel.
        EXPECT_FALSE(frm.pnlBottom->rect().intersects(frm.btnSelect->geometry()));
        EXPECT_EQ(frm.size(), QSize(224, 282));
    }
}

// ---- keys ----

TEST_F(ListWindow, SearchBoxKeys) {
    TfrmlstTest frm(false);
    showActive(&frm);
    QLineEdit* kod = box(&frm, "KOD");
    EXPECT_EQ(QApplication::focusWidget(), kod); // the first box takes the focus
    QSignalSpy finished(&frm, &QDialog::finished);
    QSignalSpy returnPressed(kod, &QLineEdit::returnPressed);

    kod->setText("cd");
    QTest::keyClick(kod, Qt::Key_Return);
    EXPECT_EQ(frm.spList.recordCount(), 1);
    EXPECT_EQ(returnPressed.count(), 0); // Enter goes no further than the search
    EXPECT_EQ(finished.count(), 0);

    QTest::keyClick(kod, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), frm.grdListDBTableView1);
}

// Each way closes the multi-selection window once, with Rejected, and transfers nothing.
TEST_F(ListWindow, EscAndKapatCloseWithCancel) {
    enum Way { EscInBox, EscInList, EscInSubList, Kapat };
    for (Way way : {EscInBox, EscInList, EscInSubList, Kapat}) {
        SCOPED_TRACE(way);
        TfrmlstTest frm(true);
        showActive(&frm);
        QSignalSpy finished(&frm, &QDialog::finished);
        switch (way) {
        case EscInBox:
            QTest::keyClick(box(&frm, "ADI"), Qt::Key_Escape);
            break;
        case EscInList:
            QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Escape);
            break;
        case EscInSubList:
            QTest::keyClick(frm.grdSubListDBTableView1, Qt::Key_Escape);
            break;
        case Kapat:
            QTest::mouseClick(frm.btnCancel, Qt::LeftButton);
            break;
        }
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][0].toInt(), QDialog::Rejected);
        EXPECT_FALSE(frm.isVisible());
        EXPECT_EQ(frm.csSubList.recordCount(), 0);
    }
}

// Up on the first row leaves the row where it is and sends focus to the KOD box. On row 2 it only
// moves to row 1. On an empty list, where the search "zz" found nothing, there is no focused
// record, and Up goes to the box.
TEST_F(ListWindow, UpArrowInTheList) {
    const struct {
        const char* kod; // search first
        int row;         // focused row, -1 for an empty list
        bool toBox;
        int rowAfter;
    } cases[] = {
        {"", 0, true, 0},
        {"", 2, false, 1},
        {"zz", -1, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        TfrmlstTest frm(false);
        showActive(&frm);
        search(&frm, c.kod);
        if (c.row >= 0)
            clickRow(frm.grdListDBTableView1, c.row);
        frm.grdListDBTableView1->setFocus();
        QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Up);
        EXPECT_EQ(QApplication::focusWidget(),
                  c.toBox ? static_cast<QWidget*>(box(&frm, "KOD")) : frm.grdListDBTableView1);
        EXPECT_EQ(frm.grdListDBTableView1->focusedRecord(), c.rowAfter);
    }
}

// With no registered parameters there are no boxes. Focus starts in the grid, and Up on row 0 has
// nowhere to go.
TEST_F(ListWindow, UpArrowWithoutSearchBoxesDoesNothing) {
    execSql(folder.databasePath(),
            {"DELETE FROM SYS_PROCEDURE_PARAMS WHERE PROC = 'SP_TEST_LIST'"});
    TfrmlstTest frm(false);
    showActive(&frm);
    EXPECT_TRUE(frm.SearchBoxes().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), frm.grdListDBTableView1);
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), frm.grdListDBTableView1);
    EXPECT_TRUE(frm.isVisible());
}

// ---- single selection ----

TEST_F(ListWindow, SingleSelectionTransfersTheFocusedRowAndCloses) {
    // Row 2 holds ID 3 and KOD "cd". Each gesture accepts the dialog with that row alone in the
    // sub-list and leaves the list on row 2.
    enum Gesture { DoubleClick, Enter, Tamam };
    for (Gesture g : {DoubleClick, Enter, Tamam}) {
        SCOPED_TRACE(g);
        TfrmlstTest frm(false);
        showActive(&frm);
        QSignalSpy finished(&frm, &QDialog::finished);
        clickRow(frm.grdListDBTableView1, 2);
        switch (g) {
        case DoubleClick:
            QTest::mouseDClick(frm.grdListDBTableView1->viewport(), Qt::LeftButton, {},
                               rowPoint(frm.grdListDBTableView1, 2));
            break;
        case Enter:
            QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return);
            break;
        case Tamam:
            QTest::mouseClick(frm.btnOk, Qt::LeftButton);
            break;
        }
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][0].toInt(), QDialog::Accepted);
        EXPECT_EQ(subListIds(&frm), std::vector<qlonglong>{3}); // once: Tamam found it filled
        EXPECT_EQ(frm.csSubList.currentRecord(), 0);
        EXPECT_EQ(frm.csSubList.currentText(u"KOD"), "cd");
        EXPECT_EQ(frm.spList.currentRecord(), 2);
        EXPECT_TRUE(messages.shown.empty());
    }
}

// SetParameters ties the result fields ID and KOD to two edits. With nothing to transfer, Enter
// and Tamam both still accept, and the edits keep their old texts.
TEST_F(ListWindow, EmptyListClosesWithOkAndWritesNothing) {
    for (bool enter : {true, false}) {
        SCOPED_TRACE(enter);
        TfrmlstTest frm(false);
        QLineEdit id, code;
        id.setText("old id");
        code.setText("old code");
        frm.SetParameters(&id, "ID", &code, "KOD");
        showActive(&frm);
        QSignalSpy finished(&frm, &QDialog::finished);
        search(&frm, "zz");
        if (enter)
            QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return);
        else
            QTest::mouseClick(frm.btnOk, Qt::LeftButton);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][0].toInt(), QDialog::Accepted);
        EXPECT_EQ(frm.csSubList.recordCount(), 0);
        EXPECT_EQ(frm.csSubList.currentText(u"ID"), "");
        EXPECT_EQ(id.text(), "old id");
        EXPECT_EQ(code.text(), "old code");
        EXPECT_TRUE(messages.shown.empty());
    }
}

// Row 1 is ID 2, so the ID edit gets "2". The code edit is bound to NOPE, a field the list lacks,
// and keeps its text.
TEST_F(ListWindow, TamamLeavesABoxAloneWhoseFieldTheListLacks) {
    TfrmlstTest frm(false);
    QLineEdit id, code;
    code.setText("old code");
    frm.SetParameters(&id, "ID", &code, "NOPE");
    clickRow(frm.grdListDBTableView1, 1);
    QTest::mouseClick(frm.btnOk, Qt::LeftButton);
    EXPECT_EQ(id.text(), "2");
    EXPECT_EQ(code.text(), "old code");
}

// ---- multi-selection ----

TEST_F(ListWindow, CtrlEnterTransfersTheSelectedRowsAndKeepsTheWindowOpen) {
    TfrmlstTest frm(true);
    showActive(&frm);
    QSignalSpy finished(&frm, &QDialog::finished);
    std::vector<int> progress;
    int maximum = -1;
    QObject::connect(frm.pBar, &QProgressBar::valueChanged, [&](int v) {
        progress.push_back(v);
        maximum = frm.pBar->maximum();
    });
    selectRows(&frm, 0, 2);
    ASSERT_EQ(frm.grdListDBTableView1->selectedRowCount(), 3);
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);

    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{1, 2, 3}));
    EXPECT_EQ(frm.csSubList.currentRecord(), 2);
    EXPECT_EQ(frm.spList.currentRecord(), 2); // the last row visited
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(maximum, 3);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(frm.isVisible());
    EXPECT_TRUE(frm.grdList->isEnabled());
    EXPECT_TRUE(frm.pnlBottom->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), frm.grdListDBTableView1);
    EXPECT_EQ(frm.grdSubListDBTableView1->model()->rowCount(), 3);

    // A new search does not empty the sub-list; Tamam with rows there transfers nothing new.
    search(&frm, "gh");
    QTest::mouseClick(frm.btnOk, Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), QDialog::Accepted);
    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{1, 2, 3}));
}

// Plain Enter with rows selected closes the window. It transfers the selection only when the
// sub-list is empty; otherwise the sub-list holds just ID 5 from the earlier Ctrl+Enter on row 4.
TEST_F(ListWindow, EnterWithSeveralRowsSelected) {
    for (bool subListFilled : {false, true}) {
        SCOPED_TRACE(subListFilled);
        TfrmlstTest frm(true);
        showActive(&frm);
        QSignalSpy finished(&frm, &QDialog::finished);
        if (subListFilled) {
            clickRow(frm.grdListDBTableView1, 4);
            QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);
        }
        selectRows(&frm, 0, 2);
        QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][0].toInt(), QDialog::Accepted);
        EXPECT_EQ(subListIds(&frm),
                  (subListFilled ? std::vector<qlonglong>{5} : std::vector<qlonglong>{1, 2, 3}));
    }
}

// With KOD as the index field, the key is compared without letter case: "AB" counts as a copy of
// "ab" and is skipped. Rows 0 and 2 give IDs 1 and 3.
TEST_F(ListWindow, DuplicateKeysStayOutOfTheSubListIgnoringLetterCase) {
    TfrmlstTest frm(true, "KOD");
    showActive(&frm);
    clickRow(frm.grdListDBTableView1, 0); // "ab"
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(subListIds(&frm), std::vector<qlonglong>{1});

    std::vector<int> progress;
    QObject::connect(frm.pBar, &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });
    selectRows(&frm, 0, 2); // "ab", "AB", "cd"
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{1, 3}));
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 0})); // skipped rows advance it too
}

// Adding "AB" again finds the existing "ab" and makes it the current sub-list record, at index 0,
// instead of adding a row.
TEST_F(ListWindow, DuplicateFoundLastBecomesTheCurrentSubListRecord) {
    TfrmlstTest frm(true, "KOD");
    showActive(&frm);
    selectRows(&frm, 0, 2);
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);
    clickRow(frm.grdListDBTableView1, 1); // "AB" matches "ab"
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{1, 3}));
    EXPECT_EQ(frm.csSubList.currentRecord(), 0);
}

// The posted Esc press arrives once the transfer lets events run, and from then on Esc counts as
// held. The answer No before row 2 lets that row through. Yes before row 3 stops the transfer, so
// row 4 is never asked about, and the result is IDs 1 and 2.
TEST_F(ListWindow, EscHeldDuringATransferAsksBeforeEachRow) {
    TfrmlstTest frm(true);
    showActive(&frm);
    QSignalSpy finished(&frm, &QDialog::finished);
    selectRows(&frm, 0, 3);
    // Esc goes down while the first row is transferred and stays down.
    QCoreApplication::postEvent(
        frm.grdListDBTableView1,
        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")));
    messages.answers = {widgets::BoxResult::No, widgets::BoxResult::Yes};
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);

    ASSERT_EQ(messages.shown.size(), 2u); // before rows 2 and 3
    for (const auto& m : messages.shown) {
        EXPECT_EQ(m.text, "Aktarım durdurulsun mu ?");
        EXPECT_EQ(m.buttons, widgets::BoxButtons::YesNo);
        EXPECT_EQ(m.topLeft, QPoint(1, frm.frameGeometry().height() / 4));
    }
    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{1, 2}));
    EXPECT_FALSE(TransferContinue);
    EXPECT_EQ(frm.pBar->value(), 0);
    EXPECT_TRUE(frm.grdList->isEnabled());
    EXPECT_TRUE(frm.pnlBottom->isEnabled());
    // The stop keeps the window open: Esc during a transfer does not close it.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(frm.isVisible());

    // After the release, the next Ctrl+Enter sets TransferContinue back to true and appends ID 5.
    QTest::keyRelease(frm.grdListDBTableView1, Qt::Key_Escape);
    EXPECT_FALSE(widgets::isKeyDown(Qt::Key_Escape));
    // The next transfer starts afresh.
    clickRow(frm.grdListDBTableView1, 4);
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(TransferContinue);
    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{1, 2, 5}));
}

// Esc is pressed on an edit outside the list window and still counts as held, so the single-row
// transfer asks once. The answer Yes stops it, and neither the sub-list nor the ID edit gets
// anything.
TEST_F(ListWindow, StopFromTamamOrEnterSkipsTheRestButTamamStillCloses) {
    for (bool tamam : {true, false}) {
        SCOPED_TRACE(tamam);
        TfrmlstTest frm(false);
        QLineEdit id;
        frm.SetParameters(&id, "ID", nullptr, {});
        showActive(&frm);
        QSignalSpy finished(&frm, &QDialog::finished);
        clickRow(frm.grdListDBTableView1, 1);
        QLineEdit elsewhere; // Esc held down, pressed outside the list window
        QTest::keyPress(&elsewhere, Qt::Key_Escape);
        messages.answers = {widgets::BoxResult::Yes};
        if (tamam)
            QTest::mouseClick(frm.btnOk, Qt::LeftButton);
        else
            QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return);
        QTest::keyRelease(&elsewhere, Qt::Key_Escape);
        EXPECT_EQ(messages.shown.size(), 1u);
        messages.shown.clear();
        EXPECT_EQ(frm.csSubList.recordCount(), 0);
        EXPECT_EQ(id.text(), "");
        // Tamam carries OK whatever its handler did; Enter's handler never reaches Tamam.
        EXPECT_EQ(finished.count(), tamam ? 1 : 0);
        if (tamam)
            EXPECT_EQ(finished[0][0].toInt(), QDialog::Accepted);
    }
}

// TUTAR becomes the text 'abc' on ID 2, so reading that row's amount fails during a transfer. The
// multi-selection Ctrl+Enter keeps ID 1 and stops at ID 2. In single mode, row 1 is ID 2, so
// nothing is transferred. messages.shown is cleared for each case because the fixture is shared.
TEST_F(ListWindow, ADataErrorDuringATransferEndsItWithTheDefaultErrorMessage) {
    execSql(folder.databasePath(), {"UPDATE TEST_ROWS SET TUTAR = 'abc' WHERE ID = 2"});
    enum Gesture { CtrlEnter, DoubleClick, Tamam };
    const struct {
        Gesture gesture;
        bool multi;
        std::vector<qlonglong> subList;
        bool closed;
    } cases[] = {
        {CtrlEnter, true, {1}, false},
        {DoubleClick, false, {}, false}, // Tamam is not clicked after the error
        {Tamam, false, {}, true},        // Tamam closes with OK all the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gesture);
        messages.shown.clear();
        TfrmlstTest frm(c.multi);
        showActive(&frm);
        QSignalSpy finished(&frm, &QDialog::finished);
        if (c.multi)
            selectRows(&frm, 0, 2);
        else
            clickRow(frm.grdListDBTableView1, 1);
        switch (c.gesture) {
        case CtrlEnter:
            QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);
            break;
        case DoubleClick:
            QTest::mouseDClick(frm.grdListDBTableView1->viewport(), Qt::LeftButton, {},
                               rowPoint(frm.grdListDBTableView1, 1));
            break;
        case Tamam:
            QTest::mouseClick(frm.btnOk, Qt::LeftButton);
            break;
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
        EXPECT_TRUE(messages.shown[0].text.contains("abc")) << messages.shown[0].text.toStdString();
        EXPECT_EQ(subListIds(&frm), c.subList);
        EXPECT_EQ(frm.pBar->value(), 0);
        EXPECT_TRUE(frm.grdList->isEnabled());
        EXPECT_TRUE(frm.pnlBottom->isEnabled());
        EXPECT_EQ(finished.count(), c.closed ? 1 : 0);
    }
}

// The posted Enter reaches the KOD box while the transfer lets events run. It is refused: no
// statement reaches the database, and the list keeps its five rows.
TEST_F(ListWindow, SearchDuringATransferIsRefused) {
    TfrmlstTest frm(true);
    showActive(&frm);
    selectRows(&frm, 0, 2);
    QLineEdit* kod = box(&frm, "KOD");
    kod->setText("cd");
    QCoreApplication::postEvent(
        kod, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    const quint64 statements = dmdPrj->ConnMain.statementCount();
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);

    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{1, 2, 3}));
    EXPECT_EQ(dmdPrj->ConnMain.statementCount(), statements);
    EXPECT_EQ(frm.spList.recordCount(), 5);
    // Afterwards the same Enter searches.
    QTest::keyClick(kod, Qt::Key_Return);
    EXPECT_EQ(frm.spList.recordCount(), 1);
}

// The button toggles its Tag property between 1 and 0. Opening gives the sub-list 155 pixels taken
// from the list's height, and closing gives them back.
TEST_F(ListWindow, PaneButtonOpensAndCollapsesTheSubList) {
    TfrmlstTest frm(true);
    showActive(&frm);
    const int listHeight = frm.grdList->height();
    EXPECT_EQ(frm.btnSelect->text(), "Seçilenleri Göster");
    frm.btnSelect->click();
    QApplication::processEvents();
    EXPECT_EQ(frm.btnSelect->property("Tag").toInt(), 1);
    EXPECT_EQ(frm.grdSubList->height(), 155);
    EXPECT_EQ(frm.grdList->height(), listHeight - 155);
    EXPECT_EQ(frm.btnSelect->text(), "Seçilenleri Gizle");
    frm.btnSelect->click();
    QApplication::processEvents();
    EXPECT_EQ(frm.btnSelect->property("Tag").toInt(), 0);
    EXPECT_EQ(frm.grdSubList->height(), 0);
    EXPECT_FALSE(frm.grdSubList->isHidden()); // collapsed, still visible
    EXPECT_EQ(frm.btnSelect->text(), "Seçilenleri Göster");
}

// A double-click on the empty sub-list does nothing. On the second of three rows it removes ID 2
// without a question and without closing the window.
TEST_F(ListWindow, DoubleClickInTheSubListRemovesTheRecord) {
    TfrmlstTest frm(true);
    showActive(&frm);
    frm.btnSelect->click();
    QApplication::processEvents();
    grid::DataGridView* sub = frm.grdSubListDBTableView1;

    QTest::mouseDClick(sub->viewport(), Qt::LeftButton, {}, QPoint(20, 20)); // empty
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(frm.csSubList.recordCount(), 0);

    selectRows(&frm, 0, 2);
    QTest::keyClick(frm.grdListDBTableView1, Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseDClick(sub->viewport(), Qt::LeftButton, {}, rowPoint(sub, 1));
    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{1, 3}));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(frm.isVisible());
}

// Each case starts accept at the opposite of the expected answer for the list grid and for null,
// so the handler must write the result. Only the list grid is accepted as a source. The dragDrop
// signal is then emitted directly to transfer the selected rows, IDs 2 and 3.
TEST_F(ListWindow, SubListAcceptsRowsDraggedFromAGrid) {
    TfrmlstTest frm(true);
    showActive(&frm);
    QLineEdit other;
    for (QObject* source : {static_cast<QObject*>(frm.grdListDBTableView1),
                            static_cast<QObject*>(&other), static_cast<QObject*>(nullptr)}) {
        bool accept = !source;
        frm.grdSubListDBTableView1DragOver(frm.grdSubListDBTableView1, source, accept);
        EXPECT_EQ(accept, source == frm.grdListDBTableView1);
    }
    selectRows(&frm, 1, 2);
    emit frm.grdSubListDBTableView1->dragDrop(frm.grdListDBTableView1);
    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{2, 3}));
    EXPECT_TRUE(frm.isVisible());
}

// Rows 6 to 600 get "k006" to "k600". The grid reads its rows as it scrolls, yet typing "K59" in
// the KOD column searches all 600 rows without letter case. The first KOD starting with "k59" is
// "k590" (ID 590), at record 589.
TEST_F(ListWindow, IncrementalSearchInTheFocusedColumnCoversUnshownRows) {
    execSql(folder.databasePath(),
            {"WITH RECURSIVE N(I) AS (SELECT 6 UNION ALL SELECT I + 1 FROM N WHERE I < 600) "
             "INSERT INTO TEST_ROWS SELECT I, printf('k%03d', I), I, 'Satır ' || I FROM N"});
    TfrmlstTest frm(false);
    showActive(&frm);
    ASSERT_EQ(frm.spList.recordCount(), 600);
    EXPECT_LT(frm.grdListDBTableView1->model()->rowCount(), 600); // read as it scrolls
    clickRow(frm.grdListDBTableView1, 0);
    QTest::keyClicks(frm.grdListDBTableView1, "K59");
    EXPECT_EQ(frm.grdListDBTableView1->focusedRecord(), 589); // "k590"
    EXPECT_EQ(frm.spList.currentRecord(), 589);
}

// ---- a result still being read ----

TEST_F(ListWindow, TheRecordCountComesOnceTheWholeResultIsRead) {
    addRows(2000);
    {
        TfrmlstTest frm(false);
        ASSERT_FALSE(frm.spList.isReadComplete());
        EXPECT_EQ(frm.spList.loadedCount(), grid::ProcDataSet::kFirstRows);
        EXPECT_EQ(frm.grdListDBTableView1->model()->rowCount(), grid::ProcDataSet::kFirstRows);
        EXPECT_EQ(frm.sBar->panelText(0), "Lütfen Arama Yapınız");
        EXPECT_EQ(frm.sBar->panelText(1), ""); // never a partial count
        ASSERT_TRUE(readToTheEnd(&frm));
        EXPECT_EQ(frm.sBar->panelText(0), "Lütfen Arama Yapınız");
        EXPECT_EQ(frm.sBar->panelText(1), "2000");
        // The grid still reads its rows as it scrolls.
        EXPECT_EQ(frm.grdListDBTableView1->model()->rowCount(), grid::ProcDataSet::kFirstRows);

        // A search whose result comes whole with the opening shows its count at once.
        search(&frm, "k1999");
        EXPECT_EQ(frm.sBar->panelText(1), "1");
    }
    {
        // Asking for the count waits for the rest.
        TfrmlstTest frm(false);
        ASSERT_FALSE(frm.spList.isReadComplete());
        EXPECT_EQ(frm.spList.recordCount(), 2000);
        EXPECT_TRUE(frm.spList.isReadComplete());
        EXPECT_EQ(frm.sBar->panelText(1), "2000");
    }
    // A window freed while reading leaves the database free for writers.
    {
        TfrmlstTest frm(false);
        ASSERT_FALSE(frm.spList.isReadComplete());
    }
    // This write succeeds only if destroying the window while reading did not keep the database
    // locked.
    execSql(folder.databasePath(), {"DELETE FROM TEST_ROWS WHERE ID > 1000"});
}

// Ctrl+End reads the rest of the result, and in both selection modes it focuses record 1999, whose
// KOD is "k2000". Ctrl+Home goes back to record 0.
TEST_F(ListWindow, CtrlEndReachesTheLastRecordOfAResultStillBeingRead) {
    addRows(2000);
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi);
        TfrmlstTest frm(multi);
        grid::DataGridView* view = frm.grdListDBTableView1;
        ASSERT_FALSE(frm.spList.isReadComplete());
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(frm.spList.isReadComplete());
        EXPECT_EQ(view->focusedRecord(), 1999);
        EXPECT_EQ(frm.spList.currentRecord(), 1999);
        EXPECT_EQ(frm.spList.currentText(u"KOD"), "k2000");
        EXPECT_EQ(frm.sBar->panelText(1), "2000");
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(view->focusedRecord(), 0);
        EXPECT_EQ(frm.spList.currentRecord(), 0);
    }
}

// In multi mode Ctrl+A reads the whole result and selects all 2000 rows, which one Ctrl+Enter
// copies. Column 1 of the sub-list is KOD.
TEST_F(ListWindow, CtrlASelectsTheWholeResultAndTheTransferTakesItAll) {
    addRows(2000);
    TfrmlstTest frm(true);
    grid::DataGridView* view = frm.grdListDBTableView1;
    ASSERT_FALSE(frm.spList.isReadComplete());
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(frm.spList.isReadComplete());
    EXPECT_EQ(view->selectedRowCount(), 2000);
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(frm.csSubList.recordCount(), 2000);
    EXPECT_EQ(frm.csSubList.value(1999, 1).toString(), "k2000");
    EXPECT_EQ(frm.pBar->maximum(), 2000);

    // With single selection Ctrl+A selects nothing more and reads nothing more.
    TfrmlstTest one(false);
    QTest::keyClick(one.grdListDBTableView1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(one.grdListDBTableView1->selectedRowCount(), 1);
    EXPECT_FALSE(one.spList.isReadComplete());
}

// The incremental search reads past the rows already loaded: "K19" reaches "k1900", at record
// 1899.
TEST_F(ListWindow, SearchesOnAResultStillBeingRead) {
    addRows(2000);
    {
        // The incremental search goes through the whole result.
        TfrmlstTest frm(false);
        ASSERT_FALSE(frm.spList.isReadComplete());
        QTest::keyClicks(frm.grdListDBTableView1, "K19");
        EXPECT_EQ(frm.grdListDBTableView1->focusedRecord(), 1899); // "k1900"
        EXPECT_EQ(frm.spList.currentText(u"KOD"), "k1900");
    }
    {
        // A search drops what is left of the result before it.
        TfrmlstTest frm(false);
        ASSERT_FALSE(frm.spList.isReadComplete());
        const quint64 statements = dmdPrj->ConnMain.statementCount();
        search(&frm, "cd");
        EXPECT_EQ(dmdPrj->ConnMain.statementCount(), statements + 2); // refresh and call
        EXPECT_EQ(frm.sBar->panelText(1), "1");
        QSignalSpy loaded(&frm.spList, &grid::DataSet::recordsLoaded);
        QSignalSpy finished(&frm.spList, &grid::ProcDataSet::readFinished);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(loaded.count(), 0);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(frm.spList.recordCount(), 1);
        EXPECT_EQ(frm.sBar->panelText(1), "1");

        // A search with a long result reads it as it goes, and counts it at its end.
        search(&frm, "");
        EXPECT_EQ(frm.sBar->panelText(0), "Gösterilen Kayıt Sayısı");
        EXPECT_EQ(frm.sBar->panelText(1), "");
        ASSERT_TRUE(readToTheEnd(&frm));
        EXPECT_EQ(frm.sBar->panelText(1), "2000");
    }
}

// The selection is set directly through the selection model, with no window shown. Because the
// transfer runs events, more rows load meanwhile, and the current record stays at 2 after the read
// ends.
TEST_F(ListWindow, TransferWhileTheRestIsRead) {
    addRows(2000);
    TfrmlstTest frm(true);
    grid::DataGridView* view = frm.grdListDBTableView1;
    ASSERT_FALSE(frm.spList.isReadComplete());
    view->selectionModel()->select(
        QItemSelection(view->model()->index(0, 0), view->model()->index(2, 0)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(subListIds(&frm), (std::vector<qlonglong>{1, 2, 3}));
    EXPECT_EQ(frm.spList.currentRecord(), 2);
    // The rows went on coming in while the transfer let events run.
    EXPECT_GT(frm.spList.loadedCount(), grid::ProcDataSet::kFirstRows);
    ASSERT_TRUE(readToTheEnd(&frm));
    EXPECT_EQ(frm.sBar->panelText(1), "2000");
    EXPECT_EQ(frm.spList.currentRecord(), 2);
}

// "late" lists every row and fails only at ID 1500, so the error comes when reading reaches that
// row, not at the search. The list is then empty, and the count of 1 from the earlier "cd" search
// is kept.
TEST_F(ListWindow, AFailureInTheRestOfTheRowsIsReportedAsTheOpeningsWouldBe) {
    addRows(2000);
    {
        // In a search: its message, an empty list and the status bar as before the search.
        TfrmlstTest frm(false);
        search(&frm, "cd");
        search(&frm, "late");
        EXPECT_TRUE(frm.spList.isActive());
        EXPECT_TRUE(messages.shown.empty());
        ASSERT_TRUE(readToTheEnd(&frm));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Information);
        EXPECT_TRUE(messages.shown[0].text.startsWith("Parametre Hatalı\r\n"));
        EXPECT_TRUE(messages.shown[0].text.contains("integer overflow"))
            << messages.shown[0].text.toStdString();
        EXPECT_FALSE(frm.spList.isActive());
        EXPECT_EQ(frm.grdListDBTableView1->model()->rowCount(), 0);
        EXPECT_EQ(frm.sBar->panelText(0), "Gösterilen Kayıt Sayısı");
        EXPECT_EQ(frm.sBar->panelText(1), "1");
        EXPECT_EQ(box(&frm, "KOD")->text(), "late");
    }
    messages.shown.clear();
    {
        // At the window's creation: the default error message, and the status bar as designed.
        execSql(folder.databasePath(),
                {"UPDATE SYS_PROCEDURES SET BODY = REPLACE(BODY, '@KOD = ''late'' AND ID', 'ID') "
                 "WHERE NAME = 'SP_TEST_LIST'"});
        dmdPrj->ConnMain.close(); // the procedure as it is now
        TfrmlstTest frm(false);
        EXPECT_TRUE(messages.shown.empty());
        ASSERT_TRUE(readToTheEnd(&frm));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
        EXPECT_TRUE(messages.shown[0].text.contains("integer overflow"))
            << messages.shown[0].text.toStdString();
        EXPECT_FALSE(frm.spList.isActive());
        EXPECT_EQ(frm.grdListDBTableView1->model()->rowCount(), 0);
        EXPECT_EQ(frm.sBar->panelText(0), "Kayıt Sayısı");
        EXPECT_EQ(frm.sBar->panelText(1), "");
    }
}

// A move to (120, 80) is undone: the window stays at (0, 0).
TEST_F(ListWindow, PinnedToTheTopLeftCorner) {
    TfrmlstTest frm(false);
    showActive(&frm);
    frm.move(120, 80);
    QApplication::processEvents();
    EXPECT_EQ(frm.pos(), QPoint(0, 0));
}

} // namespace
