// The article and user lists over the demo database, and the main window's F10.
#include "forms/untSettings.h"
#include "forms/untlstStok.h"
#include "forms/untlstUser.h"
#include "platform/ui/status_bar.h"
#include "tests/forms/controls.h"
#include "tests/forms/list_fixture.h"
#include "tests/forms/main_window_fixture.h"
#include "tests/support/both_backends.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Creating the article list already opens it, so tests read its sent parameters and record count
// right after this call. `setField` and `setValue` are passed through unchanged and default to
// empty.
std::unique_ptr<TfrmlstStok> articleList(const QString& setField = {},
                                         const QString& setValue = {}) {
    return std::make_unique<TfrmlstStok>(nullptr, false, QString(), setField, setValue);
}

// One column the user sees: its field name, the header text and its width in pixels, all three
// compared in expectations.
struct Shown {
    QString field;
    QString header;
    int width;
};

// Walks the columns in index order and keeps only the visible ones. For example, the article grid
// has 12 columns, but only BARKOD (76) and STOKADI (128) come out.
std::vector<Shown> shownColumns(grid::DataGridView* view) {
    std::vector<Shown> shown;
    for (int c = 0; c < view->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            shown.push_back({view->column(c)->fieldName(),
                             view->model()->headerData(c, Qt::Horizontal).toString(),
                             view->columnWidth(c)});
    return shown;
}

// Lets EXPECT_EQ compare vectors of Shown; a column matches only when field, header and width all
// match.
bool operator==(const Shown& a, const Shown& b) {
    return a.field == b.field && a.header == b.header && a.width == b.width;
}

// googletest uses this to print a Shown in failure messages, e.g. "BARKOD/Barkod/76".
void PrintTo(const Shown& s, std::ostream* os) {
    *os << s.field.toStdString() << "/" << s.header.toStdString() << "/" << s.width;
}

// A list suite on both backends.
class ListOnBackend : public OnBothBackends<ListTest> {};

// The article list suite, run once per database backend. `removeParams` changes the browse
// procedure's declaration on both backends, so the list sees fewer parameters.
class ArticleList : public ListOnBackend {
  protected:
    // Takes parameters out of the article procedure's declaration; on PostgreSQL a function
    // of the same name without them stands in front of the whole one.
    void removeParams(const QStringList& names) {
        // SQLite side: each name, given with its "@", deletes that row of the browse procedure's
        // parameter declaration.
        QStringList sqlite;
        for (const QString& n : names)
            sqlite << "DELETE FROM SYS_PROCEDURE_PARAMS WHERE PROC = "
                      "'SP_STOK_MAIN_EL_TERMINALI_BROWSE' AND NAME = '" +
                          n + "'";
        // The full PostgreSQL parameter list with types; the wrapper keeps each one not named in
        // `names`.
        const std::pair<const char*, const char*> all[] = {{"DEPOID", "integer"},
                                                           {"ID", "integer"},
                                                           {"RECORDCOUNT", "integer"},
                                                           {"BARKOD", "varchar"},
                                                           {"STOKADI", "varchar"}};
        QStringList declared, passed;
        for (const auto& [name, type] : all) {
            // Names arrive as "@RECORDCOUNT" and so on, hence the prefix. With {"@RECORDCOUNT"}
            // the wrapper keeps p_depoid, p_id, p_barkod and p_stokadi.
            if (names.contains(QStringLiteral("@") + name))
                continue;
            // "BARKOD" becomes p_barkod, declared "p_barkod varchar DEFAULT NULL" and forwarded by
            // name as "p_barkod => p_barkod".
            const QString p = QStringLiteral("p_") + QString::fromLatin1(name).toLower();
            declared << p + " " + type + " DEFAULT NULL";
            passed << p + " => " + p;
        }
        // The first list runs on SQLite, the second on PostgreSQL. There the whole function is
        // renamed to sp_browse_all, and a function under the old name takes only the kept
        // parameters and forwards them by name. Even an empty `names` creates this wrapper, which
        // the search box test relies on when it renames back.
        folder.execSql(sqlite,
                       {"ALTER FUNCTION sp_stok_main_el_terminali_browse RENAME TO sp_browse_all",
                        "CREATE FUNCTION sp_stok_main_el_terminali_browse(" + declared.join(", ") +
                            ") RETURNS SETOF sp_stok_main_el_terminali_browse_row LANGUAGE sql "
                            "AS $$ SELECT * FROM sp_browse_all(" +
                            passed.join(", ") + ") $$"});
        // A connection keeps the parameter lists it has read until it connects again.
        dmdPrj->ConnMain.close();
    }
};
// One instance of each test per backend, named by dbBackendName.
INSTANTIATE_TEST_SUITE_P(Backends, ArticleList, allDbBackends(), dbBackendName);

// FirstListOpen starts set for this fixture's run, so this opening is the run's first.
TEST_P(ArticleList, FirstOpeningOfTheRunPassesRecordCountAndEveryOpeningTheDepot) {
    auto frm = articleList();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(frm->windowTitle(), "Stok Listesi");
    // The first opening limits the rows to 100 and passes depot 2. The status bar asks for a
    // search and shows the limited count.
    EXPECT_EQ(sentValue(frm.get(), "@RECORDCOUNT"), QVariant(qlonglong(100)));
    EXPECT_EQ(sentValue(frm.get(), "@DEPOID"), QVariant(qlonglong(2)));
    EXPECT_EQ(frm->spList.recordCount(), 100);
    EXPECT_EQ(frm->sBar->panelText(0), "Lütfen Arama Yapınız");
    EXPECT_EQ(frm->sBar->panelText(1), "100");
    // Opening clears the global flag, so later lists in the run send no row limit.
    EXPECT_FALSE(FirstListOpen);

    // Enter with every box blank re-runs without any search value and without the limit.
    QTest::keyClick(frm->FindSearchBox(u"BARKOD"), Qt::Key_Return);
    EXPECT_FALSE(sentValue(frm.get(), "@RECORDCOUNT").isValid());
    EXPECT_FALSE(sentValue(frm.get(), "@BARKOD").isValid());
    EXPECT_FALSE(sentValue(frm.get(), "@STOKADI").isValid());
    EXPECT_EQ(sentValue(frm.get(), "@DEPOID"), QVariant(qlonglong(2)));
    // Without the limit the demo articles number more than 100, and the status bar text switches
    // to the shown-record wording.
    EXPECT_GT(frm->spList.recordCount(), 100);
    EXPECT_EQ(frm->sBar->panelText(0), "Gösterilen Kayıt Sayısı");
    EXPECT_EQ(frm->sBar->panelText(1), QString::number(frm->spList.recordCount()));

    // A later list of the run, in another window and on another connection, passes none.
    db::Connection connDB;
    // A separate connection on the same database, to show the flag is global and not kept per
    // window or per connection.
    connDB.setConnectionString(folder.connectionString());
    TfrmlstUser users(nullptr, &connDB, false, {}, {}, {});
    EXPECT_FALSE(sentValue(&users, "@RECORDCOUNT").isValid());
    // The demo database holds two users.
    EXPECT_EQ(users.spList.recordCount(), 2);
}

// Even when the procedure declares no RECORDCOUNT, so the limit cannot be passed, the first
// opening still clears FirstListOpen and all rows come back.
TEST_P(ArticleList, AFirstListWithoutRecordCountUsesTheFirstOpeningUp) {
    removeParams({"@RECORDCOUNT"});
    auto frm = articleList();
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(FirstListOpen);
    EXPECT_GT(frm->spList.recordCount(), 100);

    db::Connection connDB;
    connDB.setConnectionString(folder.connectionString());
    TfrmlstUser users(nullptr, &connDB, false, {}, {}, {});
    EXPECT_FALSE(sentValue(&users, "@RECORDCOUNT").isValid());
}

// The list carries 12 fields but shows two. The sub-list, which receives the chosen row, has the
// same fields in the same order.
TEST_P(ArticleList, ShowsBarcodeAndNameAndCarriesTheHiddenFieldsToTheSubList) {
    auto frm = articleList();
    EXPECT_EQ(shownColumns(frm->grdListDBTableView1),
              (std::vector<Shown>{{"BARKOD", "Barkod", 76}, {"STOKADI", "Stok Adı", 128}}));
    EXPECT_EQ(frm->grdListDBTableView1->columnCount(), 12);
    EXPECT_EQ(shownColumns(frm->grdSubListDBTableView1),
              (std::vector<Shown>{{"BARKOD", "Barkod", 76}, {"STOKADI", "Stok Adı", 128}}));

    const QStringList names{"ID",       "BARKOD",      "STOKADI",      "STOKKODU",
                            "BIRIMID",  "BIRIM",       "BIRIMCARPAN2", "ALISKDV",
                            "SATISKDV", "BARKODTIPID", "FIYAT",        "BAKIYE"};
    ASSERT_EQ(frm->csSubList.fieldCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(frm->spList.field(i).fieldName, names[i]);
        EXPECT_EQ(frm->csSubList.field(i).fieldName, names[i]);
        EXPECT_EQ(frm->grdListDBTableView1->column(i)->fieldName(), names[i]);
    }
    // The ID field is an auto-increment in the list's result but a plain integer in the sub-list.
    EXPECT_EQ(frm->spListID->dataType, grid::FieldType::AutoInc);
    EXPECT_EQ(frm->csSubList.field(0).dataType, grid::FieldType::Integer);

    // The chosen row arrives whole: the main window reads its "ID".
    QTest::mouseDClick(frm->grdListDBTableView1->viewport(), Qt::LeftButton, {},
                       rowPoint(frm->grdListDBTableView1, 0));
    // Double-clicking row 0 copies that one row into csSubList. Its stored price "205" shows in
    // the sub-list grid as "205,000", with a comma decimal separator and three decimals.
    ASSERT_EQ(frm->csSubList.recordCount(), 1);
    EXPECT_EQ(frm->csSubList.currentText(u"ID"), "1");
    EXPECT_EQ(frm->csSubList.currentText(u"STOKKODU"), "ST00001");
    EXPECT_EQ(frm->csSubList.currentText(u"BARKOD"), "8690001010010");
    EXPECT_EQ(frm->csSubList.currentText(u"FIYAT"), "205");
    EXPECT_EQ(cellText(frm->grdSubListDBTableView1, 0, "FIYAT"), "205,000");
}

// Each case drops procedure parameters and checks that search boxes exist only for shown columns
// whose parameter is still declared. The boxes sit side by side under the columns: BARKOD at 0
// with width 76, STOKADI at 0+76=76 with width 128. When BARKOD is gone, STOKADI moves to 0.
TEST_P(ArticleList, SearchBoxesFollowTheProcedureParameters) {
    struct Box {
        const char* name;
        int left;
        int width;
    };
    const struct {
        QStringList removed;
        std::vector<Box> boxes;
    } cases[] = {
        {{}, {{"BARKOD", 0, 76}, {"STOKADI", 76, 128}}},
        {{"@BARKOD"}, {{"STOKADI", 0, 128}}},
        {{"@STOKADI"}, {{"BARKOD", 0, 76}}},
    };
    // Snapshot of the SQLite declaration, restored after each case. On PostgreSQL nothing is
    // needed here, because the whole function survives as sp_browse_all.
    folder.execSql({"CREATE TABLE SAVED_PARAMS AS SELECT * FROM SYS_PROCEDURE_PARAMS"}, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed.join(' ').toStdString());
        // With the empty case, nothing is deleted on SQLite, and on PostgreSQL a wrapper with all
        // five parameters stands in.
        removeParams(c.removed);
        {
            auto frm = articleList();
            const QList<QLineEdit*> boxes = frm->SearchBoxes();
            ASSERT_EQ(boxes.size(), static_cast<qsizetype>(c.boxes.size()));
            for (size_t i = 0; i < c.boxes.size(); ++i) {
                EXPECT_EQ(boxes[i]->objectName(), c.boxes[i].name);
                EXPECT_EQ(boxes[i]->geometry(), QRect(c.boxes[i].left, 6, c.boxes[i].width, 19));
                EXPECT_EQ(boxes[i]->font().pixelSize(), 9);
            }
        } // closed before the declaration is put back
        // Puts both declarations back before the next case. The wrapper is dropped and the full
        // function renamed back, so the next `removeParams` can rename it again without a name
        // clash.
        folder.execSql({"DELETE FROM SYS_PROCEDURE_PARAMS",
                        "INSERT INTO SYS_PROCEDURE_PARAMS SELECT * FROM SAVED_PARAMS"},
                       {"DROP FUNCTION sp_stok_main_el_terminali_browse",
                        "ALTER FUNCTION sp_browse_all RENAME TO sp_stok_main_el_terminali_browse"});
    }
}

// A lowercase name search returns rows whose names contain "Kıyma". Every returned row must match,
// and the depot is still passed.
TEST_P(ArticleList, SearchesTheWorkingDepotsArticles) {
    auto frm = articleList();
    QLineEdit* name = frm->FindSearchBox(u"STOKADI");
    name->setText("kıyma");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(sentValue(frm.get(), "@STOKADI"), QVariant("kıyma"));
    EXPECT_EQ(sentValue(frm.get(), "@DEPOID"), QVariant(qlonglong(2)));
    ASSERT_GE(frm->spList.recordCount(), 1);
    for (int r = 0; r < frm->spList.recordCount(); ++r)
        EXPECT_TRUE(cellText(frm->grdListDBTableView1, r, "STOKADI").contains("Kıyma"));

    // The name box is cleared first, so the next search sends only the barcode and finds exactly
    // one article; status panel 1 shows that count of 1.
    name->clear();
    QLineEdit* barcode = frm->FindSearchBox(u"BARKOD");
    barcode->setText("8690001010010");
    QTest::keyClick(barcode, Qt::Key_Return);
    ASSERT_EQ(frm->spList.recordCount(), 1);
    EXPECT_EQ(cellText(frm->grdListDBTableView1, 0, "STOKADI"), "Çaykur Rize Çayı 1000 g");
    EXPECT_EQ(frm->sBar->panelText(1), "1");
}

TEST_P(ArticleList, WithoutTheDepotParameterTheOpeningFails) {
    // At creation the error reaches the default error message; at a search the window's box.
    removeParams({"@DEPOID"});
    auto frm = articleList();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    EXPECT_TRUE(messages.shown[0].text.contains("@DEPOID"));
    // The failed opening leaves the procedure closed, but both search boxes are still built. The
    // status bar keeps the plain "Kayıt Sayısı" caption rather than either text a successful
    // opening sets.
    EXPECT_FALSE(frm->spList.isActive());
    EXPECT_EQ(frm->SearchBoxes().size(), 2);
    EXPECT_EQ(frm->sBar->panelText(0), "Kayıt Sayısı");

    QTest::keyClick(frm->FindSearchBox(u"STOKADI"), Qt::Key_Return);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].icon, widgets::BoxIcon::Information);
    // At a search the message shows "Parametre Hatalı", a CRLF, then the error naming the missing
    // parameter.
    EXPECT_TRUE(messages.shown[1].text.startsWith("Parametre Hatalı\r\n"));
    EXPECT_TRUE(messages.shown[1].text.contains("@DEPOID"));
    EXPECT_EQ(frm->sBar->panelText(0), "Kayıt Sayısı");
}

// ---- user list ----

class UserList : public ListOnBackend {};
INSTANTIATE_TEST_SUITE_P(Backends, UserList, allDbBackends(), dbBackendName);

// The user list runs on the connection it is given; the data module's main connection stays
// closed. Its columns are 80 and 120 wide, and the two search boxes line up under them.
TEST_P(UserList, RunsOnTheGivenConnectionAndTamamWritesCodeThenId) {
    db::Connection connDB;
    connDB.setConnectionString(folder.connectionString());
    TfrmlstUser frm(nullptr, &connDB, false, {}, {}, {});
    EXPECT_EQ(frm.windowTitle(), "Kullanıcı Listesi");
    EXPECT_EQ(frm.spList.connection(), &connDB);
    EXPECT_FALSE(dmdPrj->ConnMain.isConnected());
    EXPECT_EQ(sentValue(&frm, "@RECORDCOUNT"), QVariant(qlonglong(100))); // the run's first
    EXPECT_EQ(shownColumns(frm.grdListDBTableView1),
              (std::vector<Shown>{{"USERCODE", "Kullanıcı Kodu", 80},
                                  {"DESCRIPTION", "Kullanıcı Adı", 120}}));
    const QList<QLineEdit*> boxes = frm.SearchBoxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 6, 80, 19));
    EXPECT_EQ(boxes[1]->geometry(), QRect(80, 6, 120, 19));

    // Records the order in which the two target boxes change, to prove Tamam writes the code
    // before the ID.
    QLineEdit edtUserID, edtUserCode;
    std::vector<QString> writes;
    QObject::connect(&edtUserCode, &QLineEdit::textChanged,
                     [&](const QString& t) { writes.push_back("code " + t); });
    QObject::connect(&edtUserID, &QLineEdit::textChanged,
                     [&](const QString& t) { writes.push_back("id " + t); });
    // Binds the ID field to `edtUserID` and USERCODE to `edtUserCode`, the boxes Tamam fills from
    // the chosen row.
    frm.SetParameters(&edtUserID, "ID", &edtUserCode, "USERCODE");
    showActive(&frm);
    // Catches the dialog's result to check that Tamam ends it exactly once with Accepted.
    QSignalSpy finished(&frm, &QDialog::finished);
    boxes[0]->setText("kasa");
    // Lowercase "kasa" finds the single user KASA1, whose ID is 2.
    QTest::keyClick(boxes[0], Qt::Key_Return);
    ASSERT_EQ(frm.spList.recordCount(), 1);
    QTest::mouseClick(frm.btnOk, Qt::LeftButton);

    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].toInt(), QDialog::Accepted);
    EXPECT_EQ(writes, (std::vector<QString>{"code KASA1", "id 2"}));
    EXPECT_EQ(frm.csSubList.currentText(u"USERCODE"), "KASA1");
}

// The user list opened from the settings dialog, on the dialog's connection and without the
// data module.
TEST(UserListFromSettings, TamamWritesTheChosenUserIntoTheDialog) {
    // Turkish separators and a one-printer list, since no fixture sets them here. The settings
    // file gives the dialog its connection and ids.
    os::setRegionalSettings(os::turkishRegionalSettings());
    print::setPrinterListOverride({"Etiket-1"});
    ProgramFolder folder;
    folder.writeIni({"[DB]", "CONNSTR=" + folder.connectionString(), "USERID=1", "DEPOID=2"});
    RecordingMessages messages;
    // FirstListOpen is reset and no data module exists, so the list must work from the dialog's
    // own connection alone.
    FirstListOpen = true;
    ASSERT_EQ(dmdPrj, nullptr);
    {
        TfrmSettings dlg;
        const SettingsControls ctl(dlg);
        showActive(&dlg);
        // The password and sBitBtn2 open the dialog's connection and fill in the stored user,
        // ADMIN.
        QTest::keyClicks(ctl.edtPass, "40953617");
        QTest::mouseClick(ctl.sBitBtn2, Qt::LeftButton);
        ASSERT_EQ(ctl.edtUserCode->text(), "ADMIN");
        bool seen = false;
        // The F10 key click below blocks in the list's modal loop; this zero-delay timer fires
        // inside that loop and drives the list. Enter on the grid picks the found row and closes
        // the list.
        QTimer::singleShot(0, [&] {
            auto* lst = qobject_cast<TfrmlstUser*>(QApplication::activeModalWidget());
            ASSERT_NE(lst, nullptr);
            seen = true;
            EXPECT_EQ(lst->spList.connection(), &dlg.ConnDB);
            QLineEdit* code = lst->FindSearchBox(u"USERCODE");
            code->setText("kasa");
            QTest::keyClick(code, Qt::Key_Return);
            QTest::keyClick(lst->grdListDBTableView1, Qt::Key_Return);
        });
        QTest::keyClick(ctl.edtUserCode, Qt::Key_F10);
        // After the list closes, the dialog holds the chosen user's code and ID.
        EXPECT_TRUE(seen);
        EXPECT_EQ(ctl.edtUserCode->text(), "KASA1");
        EXPECT_EQ(ctl.edtUserID->text(), "2");
        EXPECT_TRUE(messages.shown.empty());
    }
    // Puts the printer list and regional settings back for later tests.
    print::clearPrinterListOverride();
    os::clearRegionalSettingsOverride();
}

// ---- F10 in the main window ----

// The main window after a real start-up, printer-command labels going to a port file; on both
// backends.
class ArticleListFromMainWindow : public OnBothBackends<MainWindowTest> {
  protected:
    // A backend that is not available skips the test, and then nothing else is set up.
    void SetUp() override {
        OnBothBackends::SetUp();
        if (IsSkipped())
            return;
        // Each test of this fixture starts as the run's first list, so the first opening brings
        // 100 rows.
        FirstListOpen = true;
        // The demo templates are copied into the program folder, and that folder becomes the
        // working directory while the test runs. TearDown restores the old one.
        oldCwd = QDir::currentPath();
        folder.copyDemoTemplates();
        QDir::setCurrent(folder.path());
        start({"BARKODPORT=" + folder.path("port.bin"), "PORTSENDTYPE=0"});
        createWindow();
        ctl.cbxBarkodEtiketTipi->setCurrentIndex(2); // "Barkod Etiketi": ZPL template
        showActive(frm);
    }
    void TearDown() override {
        if (frm)
            frm->close(); // frees the label types and the records
        // The working directory goes back before the base fixture tears down.
        QDir::setCurrent(oldCwd);
        MainWindowTest::TearDown();
    }

    // The label sent to the port since the last call.
    QByteArray takePort() {
        // Reading and then deleting the file makes each call return only what was written since
        // the last one. A missing file gives an empty array.
        QFile f(folder.path("port.bin"));
        const QByteArray label = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.remove();
        return label;
    }

    // Finds a live article list among top-level windows. It checks that the list was freed, and,
    // inside the text handler, whether it still existed at that moment.
    static TfrmlstStok* openList() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* l = qobject_cast<TfrmlstStok*>(w))
                return l;
        return nullptr;
    }

    QString oldCwd;
};
INSTANTIATE_TEST_SUITE_P(Backends, ArticleListFromMainWindow, allDbBackends(), dbBackendName);

TEST_P(ArticleListFromMainWindow, F10HandsTheChosenArticleToTheScanRoad) {
    // The first list of the run brings 100 articles with its first rows; a later one all 302,
    // the rest of them read after its window shows.
    enum Action { OkOnArticle, Kapat, Esc, OkOnEmptyList, OkWhileReading };
    for (Action action : {OkOnArticle, Kapat, Esc, OkOnEmptyList, OkWhileReading}) {
        SCOPED_TRACE(action);
        // Each text that the hidden identifier box takes, and whether the list still existed.
        std::vector<std::pair<QString, bool>> ids;
        // Disconnected after the F10 so this handler, which captures loop locals, never outlives
        // its iteration.
        auto conn = QObject::connect(ctl.edtStokID, &QLineEdit::textChanged, [&](const QString& t) {
            ids.push_back({t, !!openList()});
        });
        bool seen = false;
        // Runs inside the list's modal loop, which the F10 key click below enters and blocks in.
        QTimer::singleShot(0, [&] {
            auto* lst = qobject_cast<TfrmlstStok*>(QApplication::activeModalWidget());
            ASSERT_NE(lst, nullptr);
            seen = true;
            switch (action) {
            case OkOnArticle:
                QTest::keyClick(lst->grdListDBTableView1, Qt::Key_Return);
                break;
            case OkWhileReading:
                // OkWhileReading is the last action and so not the run's first list. It loads all
                // rows and has not finished reading when it first shows.
                EXPECT_FALSE(lst->spList.isReadComplete());
                QTest::keyClick(lst->grdListDBTableView1, Qt::Key_Return);
                break;
            case Kapat:
                QTest::mouseClick(lst->btnCancel, Qt::LeftButton);
                break;
            case Esc:
                QTest::keyClick(lst->FindSearchBox(u"BARKOD"), Qt::Key_Escape);
                break;
            case OkOnEmptyList:
                // A search for "zzzz" empties the list, so Tamam has no row to hand over.
                lst->FindSearchBox(u"STOKADI")->setText("zzzz");
                QTest::keyClick(lst->FindSearchBox(u"STOKADI"), Qt::Key_Return);
                QTest::mouseClick(lst->btnOk, Qt::LeftButton);
                break;
            }
        });
        ctl.edtBarkod->setText("abc");
        QTest::keyClick(ctl.edtBarkod, Qt::Key_F10);
        QObject::disconnect(conn);

        EXPECT_TRUE(seen);
        EXPECT_TRUE(messages.shown.empty());
        // Holds for every action, including the ones that passed an article.
        EXPECT_EQ(openList(), nullptr); // freed whatever the result
        // The identifier box ends empty even after taking "1", so it is cleared again after the
        // hand-over.
        EXPECT_EQ(ctl.edtStokID->text(), "");
        // No window manager gives the main window back its activation here.
        EXPECT_EQ(frm->focusWidget(), ctl.edtBarkod);
        // The whole barcode box text is selected.
        EXPECT_EQ(ctl.edtBarkod->selectedText(), ctl.edtBarkod->text());
        const QByteArray label = takePort();
        // Cancel, Esc and Tamam on an empty list behave alike: no identifier is written, no label
        // is sent and the typed "abc" stays.
        if (action != OkOnArticle && action != OkWhileReading) {
            EXPECT_TRUE(ids.empty());
            EXPECT_TRUE(label.isEmpty());
            EXPECT_EQ(ctl.edtBarkod->text(), "abc");
            continue;
        }
        // The first article, read while the list still existed, then printed as Enter does.
        EXPECT_NE(std::find(ids.begin(), ids.end(), std::make_pair(QString("1"), true)), ids.end());
        // The barcode box receives the article's stock code ST00001, and the name box its name.
        EXPECT_EQ(ctl.edtBarkod->text(), "ST00001");
        EXPECT_EQ(ctl.edtStokAdi->text(), "Çaykur Rize Çayı 1000 g");
        EXPECT_FALSE(label.isEmpty());
        // Enter on that text prints the same label bytes, showing that F10 follows the same
        // printing road as Enter.
        QTest::keyClick(ctl.edtBarkod, Qt::Key_Return);
        EXPECT_EQ(takePort(), label);
    }
}

} // namespace
