/*
 * Exercises the settings dialog from outside. Each test writes Ayarlar.ini with chosen DB keys,
 * opens the dialog and drives its controls with simulated keys and clicks, then reads back the
 * file, the recorded message boxes and the recorded restart calls. SetUp replaces the restart
 * procedure, the printer list and the connection editor with test versions, and TearDown puts them
 * back, so no test restarts the process, lists real printers or opens the editor unasked.
 * SettingsDialogDb runs the tests that read the database on each backend. The last tests run the
 * start-up sequence, and a separate probe program, to see the dialog that appears when start-up
 * gives up.
 */
#include "core/dmMain.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/untGeneral.h"
#include "forms/untFrameSettings.h"
#include "forms/untSettings.h"
#include "platform/ini/ini_file.h"
#include "platform/print/printer_list.h"
#include "platform/ui/connection_dialog.h"
#include "tests/forms/controls.h"
#include "tests/forms/next_modal.h"
#include "tests/support/both_backends.h"
#include "tests/support/program_folder.h"
#include "tests/support/recording_messages.h"
#include "tests/support/sqlite_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

// Readable texts in failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// This access code unlocks the panel when AYARSIFRE is missing or empty, as
// OnlyTheExactAccessCodeUnlocks checks.
const QString kCode = QStringLiteral("40953617");
// This is the message shown when connecting fails, both in the dialog and at start-up.
const QString kNoConnection = QStringLiteral("Veri Tabanına Bağlanılamadı.!");
// The printer list returned to the dialog. Its order matters because choices are matched and
// stored by index; for example, index 1 is the second name.
const QStringList kPrinters = {"Zebra ZD420", "HP LaserJet", "Godex G500"};

// These are globals because SettingsRestartProc takes a plain function pointer, and a lambda
// without captures cannot reach fixture members. SetUp clears them for each test.
std::vector<bool> restarts;
// Holds the file content at the moment of each restart, so a test can check that the file was
// fully written before the restart.
std::vector<QString> iniAtRestart;

// A key for store(). Entries without a value are left out, so a table can test missing keys next
// to empty ones.
struct IniKey {
    QString key;
    std::optional<QString> value; // nullopt: the key is not in the file
};

class SettingsDialog : public ::testing::Test {
  protected:
    // ProgramFolder prepares its database for the given backend; the plain SettingsDialog tests
    // use SQLite.
    explicit SettingsDialog(DbBackend backend = DbBackend::SQLite) : folder(backend) {}
    void SetUp() override {
        restarts.clear();
        iniAtRestart.clear();
        // The real procedure is kept so TearDown can restore it for later tests in the same
        // process.
        savedRestart = SettingsRestartProc;
        SettingsRestartProc = [](bool ARestart) {
            restarts.push_back(ARestart);
            // IniFilePath() is read when the restart happens, so it is the file the dialog just
            // wrote.
            QFile f(IniFilePath());
            iniAtRestart.push_back(f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll())
                                                               : QString());
        };
        print::setPrinterListOverride(kPrinters);
        // By default, opening the editor fails the test and returns the current string unaccepted;
        // tests that expect it call answerDataLink.
        widgets::setConnectionEditor([](QWidget*, const QString& current, bool* accepted) {
            ADD_FAILURE() << "connection editor not expected";
            *accepted = false;
            return current;
        });
    }
    void TearDown() override {
        SettingsRestartProc = savedRestart;
        print::clearPrinterListOverride();
        widgets::setConnectionEditor({});
    }

    // "Ayarlar.ini" with section DB holding these keys.
    void store(const std::vector<IniKey>& keys) {
        // Keys without a value are skipped, so they end up absent from the file.
        QStringList lines{"[DB]"};
        for (const auto& k : keys)
            if (k.value)
                lines << k.key + "=" + *k.value;
        folder.writeIni(lines);
    }
    void storeGood(std::vector<IniKey> more = {}) {
        // CONNSTR goes first, ahead of the caller's keys, and points at the fixture's working
        // database.
        more.insert(more.begin(), {"CONNSTR", folder.connectionString()});
        store(more);
    }
    static QString stored(const QString& key) {
        // Starts as "<missing>" so a test can tell a key that ReadIniValue did not fill from one
        // stored empty.
        QString value = "<missing>";
        ReadIniValue("DB", key, value);
        return value;
    }
    static QStringList iniLines(const QString& text) {
        // Lines in the file end with CRLF; skipping empty parts drops the one after the last line.
        return text.split("\r\n", Qt::SkipEmptyParts);
    }

    std::unique_ptr<TfrmSettings> open() {
        auto d = std::make_unique<TfrmSettings>();
        // Shown without a modal loop so the test keeps control and can drive the dialog step by
        // step.
        d->show();
        return d;
    }
    static void unlock(TfrmSettings& d, const QString& code = kCode) {
        QTest::keyClicks(controls(d).edtPass, code);
        // The panel appears only after this click, and only when the typed code matches.
        QTest::mouseClick(controls(d).sBitBtn2, Qt::LeftButton);
    }
    static QStringList depotCodes(const TfrmSettings& d) {
        QStringList out;
        const QComboBox* depots = controls(d).cbxDepo;
        for (int i = 0; i < depots->count(); ++i)
            out << depots->itemText(i);
        return out;
    }
    // Records the parent and the string the editor receives. When refused, it hands back the
    // current string unchanged.
    void answerDataLink(const QString& result, bool accept) {
        widgets::setConnectionEditor(
            [this, result, accept](QWidget* parent, const QString& current, bool* accepted) {
                editorParent = parent;
                editorInput = current;
                *accepted = accept;
                return accept ? result : current;
            });
    }
    void save(TfrmSettings& d, widgets::BoxResult answer = widgets::BoxResult::Yes) {
        // The confirmation is asked during the click, so its answer must be queued before it.
        messages.answers.push_back(answer);
        QTest::mouseClick(controls(d).btnSave, Qt::LeftButton);
    }

    ProgramFolder folder;
    RecordingMessages messages;
    // Holds the real restart procedure while the test's procedure is installed.
    void (*savedRestart)(bool) = nullptr;
    QWidget* editorParent = nullptr;
    QString editorInput;
};

// What the dialog reads from the database: on both backends.
class SettingsDialogDb : public OnBothBackends<SettingsDialog> {};
// Runs each SettingsDialogDb test once per backend in allDbBackends.
INSTANTIATE_TEST_SUITE_P(Backends, SettingsDialogDb, allDbBackends(), dbBackendName);

// ---- opening ----

TEST_F(SettingsDialog, OpeningWithoutAWorkingConnectionIsSilentAndLeavesThePanelEmpty) {
    // Four ways the stored connection can fail. Each must open silently with the lower panel
    // disabled and empty.
    const std::vector<std::pair<const char*, std::optional<QString>>> cases = {
        {"no settings file", std::nullopt},
        {"empty connection string", ""},
        {"database file missing", "Provider=SQLite;Data Source=" + folder.path("none.sqlite")},
        {"unknown provider", "Provider=Nope;Data Source=x"},
    };
    for (const auto& [name, connStr] : cases) {
        SCOPED_TRACE(name);
        // The file is removed each round, so the first case has no file and later cases start
        // clean.
        QFile::remove(folder.path("Ayarlar.ini"));
        if (connStr)
            store({{"CONNSTR", connStr}, {"BARKODPORT", "COM1"}, {"USERID", "1"}});
        auto d = open();
        const auto ctl = controls(*d);
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_FALSE(ctl.pnlSettings->isVisible());
        // The panel is hidden before unlocking; unlocking shows what was loaded.
        unlock(*d);
        EXPECT_TRUE(ctl.pnlSettings->isVisible());
        // The stored string is shown even when it fails; with no file the box is empty.
        EXPECT_EQ(ctl.edtConnStr->text(), connStr.value_or(""));
        EXPECT_FALSE(ctl.pnlOther->isEnabled());
        EXPECT_EQ(ctl.cbxDepo->count(), 0);
        EXPECT_EQ(ctl.cbxPrinter->count(), 0);
        EXPECT_EQ(ctl.edtBarkodPort->text(), "");
        EXPECT_EQ(ctl.edtUserID->text(), "");
        EXPECT_EQ(ctl.edtUserCode->text(), "");
        EXPECT_FALSE(d->ConnDB.isConnected());
    }
}

TEST_P(SettingsDialogDb, OpeningLoadsTheStoredSettingsBehindTheLock) {
    storeGood({{"DEPOID", "2"},
               {"BARKODPORT", "COM1"},
               {"USERID", "2"},
               {"BARKODPRINTER", "HP LaserJet"}});
    auto d = open();
    const auto ctl = controls(*d);
    // The dialog sits at the screen corner.
    EXPECT_EQ(d->pos(), QPoint(0, 0));
    EXPECT_FALSE(ctl.pnlSettings->isVisible()); // loaded while still locked
    EXPECT_TRUE(ctl.pnlOther->isEnabled());
    // The demo database has three depots; DEPOID 2 selects the second, index 1.
    EXPECT_EQ(depotCodes(*d), QStringList({"MERKEZ", "KADIKOY", "CANKAYA"}));
    EXPECT_EQ(ctl.cbxDepo->currentIndex(), 1);
    // The object behind each item holds the IDs, while its code and name stay empty.
    const TDepo* depo = d->DepoObject(1);
    ASSERT_NE(depo, nullptr);
    EXPECT_EQ(depo->DepoID(), 2);
    EXPECT_EQ(depo->SubeID(), 2);
    EXPECT_EQ(depo->MasrafMerkeziID(), 200);
    EXPECT_EQ(depo->DepoCode(), "");
    EXPECT_EQ(depo->DepoAdi(), "");
    EXPECT_EQ(ctl.edtBarkodPort->text(), "COM1");
    EXPECT_EQ(ctl.edtUserID->text(), "2");
    // The user code is looked up from the stored USERID.
    EXPECT_EQ(ctl.edtUserCode->text(), "KASA1");
    // The stored printer name selects its position in the list.
    EXPECT_EQ(ctl.cbxPrinter->currentIndex(), 1);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_P(SettingsDialogDb, AProcedureErrorWhileOpeningIsShownAndKeepsThePanelDisabled) {
    // The first list changes the SQLite database and the second the server one; both remove the
    // depot-list procedure.
    folder.execSql({"DELETE FROM SYS_PROCEDURES WHERE NAME = 'SP_DEPO_MAIN_LIST'"},
                   {"DROP FUNCTION sp_depo_main_list"});
    storeGood({{"DEPOID", "2"}, {"USERID", "2"}});
    auto d = open();
    const auto ctl = controls(*d);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    EXPECT_FALSE(ctl.pnlOther->isEnabled());
    // Loading stops at the error, so the user ID is never filled in.
    EXPECT_EQ(ctl.edtUserID->text(), "");
}

// ---- access code ----

TEST_F(SettingsDialog, OnlyTheExactAccessCodeUnlocks) {
    struct Case {
        std::optional<QString> storedCode;
        QString typed;
        bool unlocks;
    };
    // A missing or empty stored code means kCode. Only an exact match unlocks: spaces are not
    // trimmed and a prefix fails, and a stored code replaces kCode.
    const Case cases[] = {
        {std::nullopt, kCode, true},
        {std::nullopt, kCode + " ", false},
        {std::nullopt, " " + kCode, false},
        {std::nullopt, "4095361", false},
        {std::nullopt, "", false},
        {"", kCode, true},
        {"7391", "7391", true},
        {"7391", kCode, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.storedCode.value_or("<none>") + " / '" + c.typed + "'").toStdString());
        store({{"AYARSIFRE", c.storedCode}});
        auto d = open();
        const auto ctl = controls(*d);
        unlock(*d, c.typed);
        EXPECT_EQ(ctl.pnlSettings->isVisible(), c.unlocks);
        EXPECT_EQ(ctl.edtPass->text(), c.typed); // a refused code stays typed
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST_F(SettingsDialog, EnterAndEscInTheCodeBoxDoNothing) {
    auto d = open();
    const auto ctl = controls(*d);
    // Neither Enter nor Esc submits the code or closes the dialog, and the box keeps hiding what
    // is typed.
    QTest::keyClicks(ctl.edtPass, kCode);
    QTest::keyClick(ctl.edtPass, Qt::Key_Return);
    QTest::keyClick(ctl.edtPass, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(ctl.pnlSettings->isVisible());
    EXPECT_EQ(ctl.edtPass->echoMode(), QLineEdit::Password);
}

// ---- connection button ----

TEST_F(SettingsDialog, DataLinkAfterAFailedOpeningFillsThePanelButNotThePort) {
    // With no CONNSTR, opening fails, and the editor then supplies a working string.
    store({{"BARKODPORT", "COM1"}, {"USERID", "1"}, {"DEPOID", "3"}});
    answerDataLink(folder.connectionString(), true);
    auto d = open();
    const auto ctl = controls(*d);
    unlock(*d);
    QTest::keyClick(ctl.edtConnStr, Qt::Key_Down, Qt::AltModifier); // the box's click key
    // The editor gets an empty string because nothing was stored.
    EXPECT_EQ(editorInput, "");
    EXPECT_EQ(editorParent, ctl.sPanel1);
    EXPECT_EQ(ctl.edtConnStr->text(), folder.connectionString());
    EXPECT_TRUE(ctl.pnlOther->isEnabled());
    // Once connected, the stored DEPOID 3 selects the third depot, index 2. The port box stays
    // empty, and saving writes BARKODPORT empty.
    EXPECT_EQ(ctl.cbxDepo->currentIndex(), 2);
    EXPECT_EQ(ctl.edtUserCode->text(), "ADMIN");
    EXPECT_EQ(ctl.edtBarkodPort->text(), "");

    save(*d);
    // Saving restarts exactly once, with true.
    ASSERT_EQ(restarts, std::vector<bool>{true});
    // Keys present stay in place; the others are appended in the order written.
    EXPECT_EQ(iniLines(iniAtRestart[0]),
              QStringList({"[DB]", "BARKODPORT=", "USERID=1", "DEPOID=3",
                           "CONNSTR=" + folder.connectionString(), "BARKODPRINTERINDEX=0",
                           "BARKODPRINTER=Zebra ZD420"}));
}

TEST_F(SettingsDialog, KayitWithTheLowerPanelDisabledWritesOnlyTheConnectionString) {
    auto d = open();
    const auto ctl = controls(*d);
    unlock(*d);
    // Replaces the connection string by typing.
    ctl.edtConnStr->clear();
    QTest::keyClicks(ctl.edtConnStr, "Provider=SQLite;Data Source=x.sqlite");

    // Answering No writes nothing, asks for no restart and keeps the dialog open.
    save(*d, widgets::BoxResult::No);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Kaydetmek istiyor musunuz?");
    EXPECT_EQ(messages.shown[0].buttons, widgets::BoxButtons::YesNo);
    EXPECT_EQ(messages.shown[0].topLeft, QPoint(1, d->frameGeometry().height() / 4));
    EXPECT_TRUE(restarts.empty());
    EXPECT_FALSE(QFile::exists(folder.path("Ayarlar.ini")));
    EXPECT_TRUE(d->isVisible());

    save(*d);
    EXPECT_EQ(restarts, std::vector<bool>{true});
    // With the lower panel disabled, only CONNSTR is written.
    EXPECT_EQ(folder.readIni(), "[DB]\r\nCONNSTR=Provider=SQLite;Data Source=x.sqlite\r\n");
    // The new file holds a database connection string: its owner's only.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(folder.path("Ayarlar.ini")).constData(), &st), 0);
    // Only the permission bits are compared: read and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsDialog, AFailedWriteStopsKayitBeforeTheRestart) {
    // A folder with the file's name makes writing the file fail.
    ASSERT_TRUE(QDir().mkdir(folder.path("Ayarlar.ini"))); // cannot be written as a file
    auto d = open();
    const auto ctl = controls(*d);
    unlock(*d);
    messages.answers.push_back(widgets::BoxResult::Yes);
    // The handler is called directly so its exception reaches the test and does not leave through
    // an event handler.
    EXPECT_THROW(d->btnSaveClick(ctl.btnSave), ini::IniFileError);
    // The write failure stops the save before any restart.
    EXPECT_TRUE(restarts.empty());
}

TEST_P(SettingsDialogDb, CancellingTheDataLinkDialogStillReloadsTheStoredChoices) {
    storeGood({{"DEPOID", "2"}, {"USERID", "2"}, {"BARKODPRINTER", "HP LaserJet"}});
    auto d = open();
    const auto ctl = controls(*d);
    unlock(*d);
    // These choices are changed on screen but not saved.
    ctl.cbxDepo->setCurrentIndex(0);
    ctl.cbxPrinter->setCurrentIndex(2);
    ctl.edtUserID->setText("1");
    EXPECT_EQ(ctl.edtUserCode->text(), "ADMIN");
    // The data is changed behind the dialog to show that the list is read again.
    folder.execSql({"UPDATE DEPO_MAIN SET DEPOKODU = 'ANKARA' WHERE ID = 3"});

    answerDataLink("Provider=SQLite;Data Source=elsewhere.sqlite", false);
    // Calls the button handler directly, as the click would.
    d->edtConnStrButtonClick(ctl.edtConnStr);
    EXPECT_EQ(editorInput, folder.connectionString());
    EXPECT_EQ(ctl.edtConnStr->text(), folder.connectionString());
    EXPECT_EQ(depotCodes(*d), QStringList({"MERKEZ", "KADIKOY", "ANKARA"})); // read again
    // The stored choices come back, not the ones changed on screen.
    EXPECT_EQ(ctl.cbxDepo->currentIndex(), 1);
    EXPECT_EQ(ctl.cbxPrinter->currentIndex(), 1);
    EXPECT_EQ(ctl.edtUserID->text(), "2");
    EXPECT_EQ(ctl.edtUserCode->text(), "KASA1");
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsDialog, AFailingDataLinkStringKeepsThePreviousEntries) {
    storeGood({{"DEPOID", "2"}, {"USERID", "2"}, {"BARKODPORT", "COM1"}});
    auto d = open();
    const auto ctl = controls(*d);
    unlock(*d);
    ctl.cbxDepo->setCurrentIndex(2);
    ctl.cbxPrinter->setCurrentIndex(2);
    const QString failing = "Provider=SQLite;Data Source=" + folder.path("none.sqlite");
    answerDataLink(failing, true);
    // The editor accepts a string whose database does not exist.
    d->edtConnStrButtonClick(ctl.edtConnStr);

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, kNoConnection);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Information);
    EXPECT_EQ(messages.shown[0].buttons, widgets::BoxButtons::Ok);
    EXPECT_EQ(messages.shown[0].topLeft, QPoint(1, d->frameGeometry().height() / 4));
    EXPECT_TRUE(ctl.pnlOther->isEnabled());
    EXPECT_EQ(ctl.cbxDepo->currentIndex(), 2);    // kept
    EXPECT_EQ(ctl.cbxPrinter->currentIndex(), 0); // refilled before connecting
    EXPECT_EQ(ctl.edtConnStr->text(), failing);

    save(*d);
    // Saving stores the failing string. It also stores the kept depot, index 2, which is ID 3.
    EXPECT_EQ(stored("CONNSTR"), failing);
    EXPECT_EQ(stored("DEPOID"), "3");
    EXPECT_EQ(stored("USERID"), "2");
    EXPECT_EQ(stored("BARKODPORT"), "COM1");
}

TEST_F(SettingsDialog, APasswordIsMaskedInTheBoxAndStoredWhole) {
    const QString withPassword = folder.connectionString() + ";Password=gizli";
    store({{"CONNSTR", withPassword}});
    auto d = open();
    const auto ctl = controls(*d);
    unlock(*d);
    // The password part is not shown in the box, though the dialog connected with the full string.
    EXPECT_FALSE(ctl.edtConnStr->text().contains("gizli"));
    EXPECT_TRUE(ctl.pnlOther->isEnabled()); // connected with the real string

    answerDataLink({}, false);
    d->edtConnStrButtonClick(ctl.edtConnStr);
    EXPECT_EQ(editorInput, withPassword); // the editor gets the real string

    save(*d);
    // The full string with the password is stored, not the masked text.
    EXPECT_EQ(stored("CONNSTR"), withPassword);
}

// ---- depots ----

TEST_P(SettingsDialogDb, TheStoredDepotIsMatchedAsText) {
    // DEPOID is compared as text: "02" and "2.0" match nothing, and like a missing or unknown
    // value they leave the first depot selected.
    const std::pair<std::optional<QString>, int> cases[] = {
        {std::nullopt, 0}, {"2", 1}, {"3", 2}, {"02", 0}, {"2.0", 0}, {"99", 0}, {"abc", 0},
    };
    for (const auto& [depoId, index] : cases) {
        SCOPED_TRACE(depoId.value_or("<missing>").toStdString());
        storeGood({{"DEPOID", depoId}});
        auto d = open();
        const auto ctl = controls(*d);
        EXPECT_EQ(ctl.cbxDepo->currentIndex(), index);
        save(*d);
        // Saving stores the selected depot's ID, which is index plus one in the demo data; so an
        // unmatched value is replaced by 1.
        EXPECT_EQ(stored("DEPOID"), QString::number(index + 1));
    }
}

TEST_P(SettingsDialogDb, WithRepeatedRowsTheLastMatchingDepotWins) {
    // Doubles every row of the depot list on each backend with UNION ALL, so each depot appears
    // twice.
    folder.execSql(
        {"UPDATE SYS_PROCEDURES SET BODY = 'SELECT * FROM (' || BODY || ') UNION ALL "
         "SELECT * FROM (' || BODY || ')' WHERE NAME = 'SP_DEPO_MAIN_LIST'"},
        {"ALTER FUNCTION sp_depo_main_list RENAME TO sp_depo_main_list_once",
         "CREATE FUNCTION sp_depo_main_list(p_id integer DEFAULT NULL, p_ismerkez boolean "
         "DEFAULT NULL) RETURNS SETOF sp_depo_main_list_row LANGUAGE sql AS $$ SELECT * FROM "
         "sp_depo_main_list_once(p_id, p_ismerkez) UNION ALL SELECT * FROM "
         "sp_depo_main_list_once(p_id, p_ismerkez) $$"});
    storeGood({{"DEPOID", "2"}});
    auto d = open();
    const auto ctl = controls(*d);
    EXPECT_EQ(ctl.cbxDepo->count(), 6);
    // DEPOID 2 matches rows 1 and 4; index 4 shows that the later match is kept.
    EXPECT_EQ(ctl.cbxDepo->currentIndex(), 4);
}

TEST_P(SettingsDialogDb, WithoutDepotRowsTheBoxIsEmptyAndKayitKeepsTheStoredDepot) {
    folder.execSql({"DELETE FROM STOK_DEPO", "DELETE FROM DEPO_MAIN"});
    storeGood({{"DEPOID", "3"}, {"USERID", "1"}});
    auto d = open();
    const auto ctl = controls(*d);
    unlock(*d);
    EXPECT_TRUE(ctl.pnlOther->isEnabled());
    EXPECT_EQ(ctl.cbxDepo->count(), 0);
    // With no rows, nothing is selected.
    EXPECT_EQ(ctl.cbxDepo->currentIndex(), -1);
    save(*d);
    // Saving keeps the stored depot instead of writing an empty one.
    EXPECT_EQ(stored("DEPOID"), "3");
    EXPECT_EQ(stored("USERID"), "1");
    EXPECT_EQ(restarts, std::vector<bool>{true});
}

// ---- printers ----

TEST_F(SettingsDialog, PrinterChoiceByNameElseByIndex) {
    struct Case {
        QStringList printers;
        std::optional<QString> name, index;
        int selected;
    };
    // A stored name must match exactly, including case; a name that is not found gives -1 whatever
    // the index. With an empty name the index is used when it is in range, otherwise -1. Text that
    // is no number, or both keys missing, gives 0, and an empty list gives -1.
    const Case cases[] = {
        {kPrinters, "HP LaserJet", "2", 1},
        {kPrinters, "hp laserjet", std::nullopt, -1},
        {kPrinters, "Canon", "0", -1},
        {kPrinters, "", "7", -1},
        {kPrinters, "", "3", -1},
        {kPrinters, "", "-1", -1},
        {kPrinters, "", "abc", 0},
        {kPrinters, "", "$2", 2},
        {kPrinters, std::nullopt, std::nullopt, 0},
        {{}, "HP LaserJet", "1", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.printers.join(',') + " / " + c.name.value_or("<missing>") + " / " +
                      c.index.value_or("<missing>"))
                         .toStdString());
        // Each case has its own printer list.
        print::setPrinterListOverride(c.printers);
        storeGood({{"BARKODPRINTER", c.name}, {"BARKODPRINTERINDEX", c.index}});
        auto d = open();
        const auto ctl = controls(*d);
        EXPECT_EQ(ctl.cbxPrinter->count(), c.printers.size());
        EXPECT_EQ(ctl.cbxPrinter->currentIndex(), c.selected);
        save(*d);
        // Saving writes the selection back: its index and name, or -1 with an empty name.
        EXPECT_EQ(stored("BARKODPRINTERINDEX"), QString::number(c.selected));
        EXPECT_EQ(stored("BARKODPRINTER"), c.selected >= 0 ? c.printers[c.selected] : "");
    }
}

// A print system that cannot be asked is not "no printer": the stored choice stays, the other
// keys are written.
TEST_F(SettingsDialog, KayitKeepsThePrinterKeysWhileThePrintSystemCannotBeAsked) {
    // The printer list cannot be read at all.
    print::setPrinterListUnreadable();
    storeGood({{"DEPOID", "2"}, {"BARKODPRINTER", "HP LaserJet"}, {"BARKODPRINTERINDEX", "1"}});
    auto d = open();
    const auto ctl = controls(*d);
    // The box stays empty, yet saving leaves both printer keys as stored.
    EXPECT_EQ(ctl.cbxPrinter->count(), 0);
    unlock(*d);
    ctl.edtBarkodPort->setText("COM2");
    save(*d);
    EXPECT_EQ(stored("BARKODPRINTER"), "HP LaserJet");
    EXPECT_EQ(stored("BARKODPRINTERINDEX"), "1");
    EXPECT_EQ(stored("BARKODPORT"), "COM2");
    EXPECT_EQ(restarts, std::vector<bool>{true});
}

// ---- user ----

TEST_P(SettingsDialogDb, KayitStoresTheHiddenUserIdNotTheShownCode) {
    // An ID with no user shows an empty code, and so does text that is no number.
    const std::pair<QString, QString> cases[] = {{"2", "KASA1"}, {"999", ""}, {"abc", ""}};
    for (const auto& [userId, code] : cases) {
        if (userId == "abc" && GetParam() != DbBackend::SQLite)
            continue; // a server refuses text that is no number for an integer parameter
        SCOPED_TRACE(userId.toStdString());
        storeGood({{"USERID", userId}});
        auto d = open();
        const auto ctl = controls(*d);
        unlock(*d);
        EXPECT_EQ(ctl.edtUserCode->text(), code);
        // Typing into the code box does not change the stored ID.
        QTest::keyClicks(ctl.edtUserCode, "X");
        save(*d);
        EXPECT_EQ(stored("USERID"), userId);
    }
}

TEST_P(SettingsDialogDb, AChangedUserIdLooksTheCodeUpAndTheSameIdDoesNot) {
    storeGood({{"USERID", "1"}});
    auto d = open();
    const auto ctl = controls(*d);
    EXPECT_EQ(ctl.edtUserCode->text(), "ADMIN");

    // What the user list writes on Tamam: the code, then the ID.
    const auto choose = [&](const QString& code, const QString& id) {
        // The change in statement count shows how many statements the ID change sent.
        const quint64 before = d->ConnDB.statementCount();
        ctl.edtUserCode->setText(code);
        ctl.edtUserID->setText(id);
        return d->ConnDB.statementCount() - before;
    };
    EXPECT_EQ(choose("kasa1 from the list", "2"), 2u); // parameter refresh and call
    EXPECT_EQ(ctl.edtUserCode->text(), "KASA1");
    // Setting the same ID again looks nothing up, so the code from the list stays.
    EXPECT_EQ(choose("kasa1 from the list", "2"), 0u);
    EXPECT_EQ(ctl.edtUserCode->text(), "kasa1 from the list");
    EXPECT_EQ(choose("", ""), 0u); // an empty ID looks nothing up
}

// ---- port box ----

TEST_F(SettingsDialog, ThePortBoxTakesFourTypedCharactersAndKeepsALongerStoredPort) {
    struct Case {
        QString storedPort;
        std::function<void(QLineEdit*)> edit;
        QString result;
    };
    // Typed or inserted text stops at four characters. A longer stored port is shown whole, but
    // typing at its end adds nothing. After two backspaces, COM10 becomes COM; then only the 9 of
    // "9X" fits, giving COM9.
    const Case cases[] = {
        {"", [](QLineEdit* e) { QTest::keyClicks(e, "ABCDE"); }, "ABCD"},
        {"", [](QLineEdit* e) { e->insert("123456"); }, "1234"},
        {"LPT", [](QLineEdit* e) { e->insert("12"); }, "LPT1"},
        {"COM10",
         [](QLineEdit* e) {
             e->end(false);
             QTest::keyClicks(e, "5");
         },
         "COM10"},
        {"COM10",
         [](QLineEdit* e) {
             e->end(false);
             QTest::keyClick(e, Qt::Key_Backspace);
             QTest::keyClick(e, Qt::Key_Backspace);
             QTest::keyClicks(e, "9X");
         },
         "COM9"},
        {"COM10", [](QLineEdit*) {}, "COM10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedPort.toStdString() + " -> " + c.result.toStdString());
        storeGood({{"BARKODPORT", c.storedPort}});
        auto d = open();
        const auto ctl = controls(*d);
        unlock(*d);
        // The box first shows the stored port.
        EXPECT_EQ(ctl.edtBarkodPort->text(), c.storedPort);
        c.edit(ctl.edtBarkodPort);
        EXPECT_EQ(ctl.edtBarkodPort->text(), c.result);
        save(*d);
        EXPECT_EQ(stored("BARKODPORT"), c.result);
    }
}

// ---- window ----

TEST_F(SettingsDialog, MovedItSpringsBackToTheCorner) {
    auto d = open();
    // After the move is processed, the dialog is back at the corner.
    d->move(120, 80);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->pos(), QPoint(0, 0));
}

TEST_F(SettingsDialog, KapatAndTheCloseBoxEndTheRunWithoutWriting) {
    storeGood({{"DEPOID", "2"}});
    const QString before = folder.readIni();
    // Two buttons and the window's close box each close the dialog.
    for (const char* button : {"sBitBtn1", "btnCancel", "close box"}) {
        SCOPED_TRACE(button);
        auto d = open();
        const auto ctl = controls(*d);
        unlock(*d);
        // A change that none of them may save.
        ctl.cbxDepo->setCurrentIndex(0);
        if (QString(button) == "close box")
            d->close();
        else
            QTest::mouseClick(d->findChild<QPushButton*>(button), Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
    }
    // The file is byte for byte as before.
    EXPECT_EQ(folder.readIni(), before);
    EXPECT_TRUE(restarts.empty());
}

TEST_F(SettingsDialog, EachOpeningFromTheFrameIsLockedAndReadsTheFileAgain) {
    storeGood({{"BARKODPORT", "COM1"}});
    TFrameSettings frame;
    EXPECT_EQ(frame.btnSettings->text(), "Program Ayarları");

    std::vector<std::pair<bool, QString>> seen; // locked, port
    // Records the lock state and the port, then unlocks, changes the port and cancels.
    const auto look = [&](TfrmSettings& d) {
        const auto ctl = controls(d);
        seen.emplace_back(!ctl.pnlSettings->isVisible(), ctl.edtBarkodPort->text());
        EXPECT_EQ(d.objectName(), "frmSettings");
        unlock(d);
        ctl.edtBarkodPort->setText("LPT2");
        QTest::mouseClick(ctl.btnCancel, Qt::LeftButton);
    };
    // The click opens the dialog modally, so the handler must be registered before the click.
    onNextModal<TfrmSettings>(look);
    QTest::mouseClick(frame.btnSettings, Qt::LeftButton);
    // Changing the file between the two openings shows that the second opening reads it again; the
    // cancelled LPT2 is never stored.
    settings::write(settings::kBarkodPort, "COM2");
    onNextModal<TfrmSettings>(look);
    QTest::mouseClick(frame.btnSettings, Qt::LeftButton);

    EXPECT_EQ(seen, (std::vector<std::pair<bool, QString>>{{true, "COM1"}, {true, "COM2"}}));
    EXPECT_EQ(stored("BARKODPORT"), "COM2");
}

// ---- start-up ----

TEST_F(SettingsDialog, StartUpGiveUpsShowTheLockedDialog) {
    struct Case {
        std::vector<IniKey> keys;
        QString message;
    };
    const QString connStr = folder.connectionString();
    // No file gives no connection; an unknown USERID or DEPOID gives the user or depot message.
    const Case cases[] = {
        {{}, kNoConnection},
        {{{"CONNSTR", connStr}, {"USERID", "99"}}, "Kullanıcı Seçimi Yapılmamış.!"},
        {{{"CONNSTR", connStr}, {"USERID", "1"}, {"DEPOID", "99"}}, "Depo Seçimi Yapılmamış.!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        store(c.keys);
        messages.shown.clear();
        // 99 shows plainly if the handler never ran.
        size_t messagesBeforeDialog = 99;
        bool locked = false;
        bool active = false;
        QWindow* owner = nullptr;
        QString shownConnStr;
        onNextModal<TfrmSettings>([&](TfrmSettings& d) {
            const auto ctl = controls(d);
            messagesBeforeDialog = messages.shown.size();
            locked = !ctl.pnlSettings->isVisible();
            // No main window yet: the dialog stands on its own and has the keyboard.
            active = QTest::qWaitForWindowActive(&d);
            owner = d.windowHandle()->transientParent();
            shownConnStr = ctl.edtConnStr->text();
            // Leaves through sBitBtn1 without saving.
            QTest::mouseClick(ctl.sBitBtn1, Qt::LeftButton);
        });
        TStartupHooks hooks;
        // Start-up shows the real modal dialog when it gives up.
        hooks.ShowSettingsDialog = ShowSettingsDialogModal;
        // Start-up gives up and returns false.
        EXPECT_FALSE(RunStartupSequence(hooks));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        // The message is shown before the dialog opens.
        EXPECT_EQ(messagesBeforeDialog, 1u);
        EXPECT_TRUE(locked);
        EXPECT_TRUE(active);
        EXPECT_EQ(owner, nullptr);
        // The dialog shows the stored string, or an empty box when CONNSTR is absent.
        EXPECT_EQ(shownConnStr, stored("CONNSTR") == "<missing>" ? "" : stored("CONNSTR"));
        EXPECT_TRUE(restarts.empty());
        // The start-up sequence leaves User and dmdPrj set, so they are freed before the next
        // case.
        delete User;
        User = nullptr;
        delete dmdPrj;
    }
}

// A real program: start-up gives up, the dialog saves, the program starts again with the same
// command line from its folder and the first process ends with exit code 1.
TEST(SettingsRestart, KayitInTheDialogOfAGiveUpRestartsTheProgram) {
    QTemporaryDir dir;
    const QString probe = dir.filePath("settings_probe");
    // The probe runs from its own folder, where Ayarlar.ini is written and checked at the end.
    ASSERT_TRUE(QFile::copy(SETTINGS_PROBE, probe));
    // Copying the permissions keeps the copy executable.
    QFile::setPermissions(probe, QFile::permissions(SETTINGS_PROBE));
    QTemporaryDir work;
    const QString out = work.filePath("probe.txt");
    const QString connStr = "Provider=SQLite;Data Source=demo.sqlite";

    QProcess p;
    // A separate working folder shows that the restart runs from the program's folder and not from
    // the working one.
    p.setWorkingDirectory(work.path());
    // The restarted program outlives this pipe's reader: no pipes.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(probe, {out, connStr});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // The first process ends with exit code 1 after starting the second one.
    EXPECT_EQ(p.exitCode(), 1);

    QStringList lines;
    QElapsedTimer t;
    t.start();
    // The restarted process writes on after the first one has ended, so the output is polled for
    // up to 20 seconds.
    while (t.elapsed() < 20000) {
        QFile f(out);
        if (f.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        if (lines.size() >= 6)
            break;
        QThread::msleep(50);
    }
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "message: " + kNoConnection);
    EXPECT_EQ(lines[2], "dialog locked");
    EXPECT_EQ(lines[3], "message: Kaydetmek istiyor musunuz?");
    EXPECT_EQ(lines[4], QFileInfo(probe).canonicalPath());
    // The restarted process gets the same program path and arguments.
    EXPECT_EQ(lines[5], probe + "|" + out + "|" + connStr + "|");

    QFile ini(dir.filePath("Ayarlar.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The dialog wrote only the connection string, in the fixture's CRLF format.
    EXPECT_EQ(QString::fromUtf8(ini.readAll()), "[DB]\r\nCONNSTR=" + connStr + "\r\n");
}

} // namespace
