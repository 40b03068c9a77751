/*
 * Tests the main window against the demo database: what creation sets up, how the printer is
 * chosen from the settings file and what Kapat stores, what closing frees, the frame bars behind
 * the tabs, the locale check and the modal windows opened from it. `start()` readies the program
 * with extra settings keys and `createWindow()` builds `TfrmMain` into `frm`, with `ctl` reaching
 * its controls. Messages go to the recording presenter `messages`, so its shown list is checked
 * instead of real boxes. `onNextModal` runs a callback on the next modal window of a given type
 * while the call that opened it is still blocked.
 */
#include "forms/untFrameDovrane.h"
#include "forms/untFrameSettings.h"
#include "forms/untSettings.h"
#include "forms/untlstStok.h"
#include "platform/ui/frame_bar.h"
#include "platform/ui/key_state.h"
#include "tests/forms/controls.h"
#include "tests/forms/main_window_fixture.h"
#include "tests/forms/next_modal.h"
#include "tests/support/both_backends.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cups/cups.h>
#include <functional>

namespace {

// The creation reads the label types from the database: on both backends.
class MainWindowCreation : public OnBothBackends<MainWindowTest> {};
// Each creation test runs once per backend, named by dbBackendName.
INSTANTIATE_TEST_SUITE_P(Backends, MainWindowCreation, allDbBackends(), dbBackendName);

// The caption ends with the depot name in brackets. The tabs sit on the left, the window has a
// fixed size and stays on top.
TEST_P(MainWindowCreation, CreationSetsCaptionPageLabelTypesAndFocus) {
    start();
    createWindow();
    EXPECT_EQ(frm->windowTitle(), "Tarvo - Pilvonex [KADIKOY]");
    EXPECT_EQ(ctl.pgMain->currentIndex(), 0);
    EXPECT_EQ(ctl.pgMain->tabPosition(), QTabWidget::West);
    EXPECT_EQ(frm->size(), QSize(224, 282));
    EXPECT_TRUE(frm->windowFlags() & Qt::WindowStaysOnTopHint);

    auto* types = ctl.cbxBarkodEtiketTipi;
    // The three demo label types fill the combo in order, and each item's object carries ID "1",
    // "2" or "3" matching its position.
    ASSERT_EQ(types->count(), 3);
    EXPECT_EQ(types->itemText(0), "Raf Etiketi");
    EXPECT_EQ(types->itemText(1), "İndirim Etiketi");
    EXPECT_EQ(types->itemText(2), "Barkod Etiketi");
    EXPECT_EQ(types->currentIndex(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frm->LabelTypeObject(i)->ID(), QString::number(i + 1));
    EXPECT_FALSE(dmdPrj->spDo.isActive()); // start-up left it open; creation closed it

    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    // Focus reaches the barcode box only once the window is active, hence the wait.
    EXPECT_EQ(QApplication::focusWidget(), ctl.edtBarkod);
}

TEST_P(MainWindowCreation, NoLabelTypes) {
    start();
    // Both label tables are emptied; with no types the combo has no items and no current index
    // (-1).
    folder.execSql({"DELETE FROM STOK_BARKOD_DOSYA", "DELETE FROM STOK_BARKOD_ETIKET"});
    createWindow();
    EXPECT_EQ(ctl.cbxBarkodEtiketTipi->count(), 0);
    EXPECT_EQ(ctl.cbxBarkodEtiketTipi->currentIndex(), -1);
}

TEST_P(MainWindowCreation, ErrorInCreationIsShownAndTheWindowStillComesUp) {
    start();
    // Removing the label-type procedure on both backends makes creation fail at that step. The
    // error is shown once, naming the procedure, and the caption and printer choice are still set.
    folder.execSql({"DELETE FROM SYS_PROCEDURES WHERE NAME = 'SP_STOK_BARKOD_ETIKET_LIST'"},
                   {"DROP FUNCTION sp_stok_barkod_etiket_list"});
    createWindow();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].icon, widgets::BoxIcon::Error);
    EXPECT_TRUE(messages.shown[0].text.contains("SP_STOK_BARKOD_ETIKET_LIST"));
    EXPECT_EQ(frm->windowTitle(), "Tarvo - Pilvonex [KADIKOY]");
    EXPECT_EQ(ctl.cbxPrinter->currentIndex(), 0);
}

// The ini is read in the constructor. A stored name that is found wins over the index: B gives 1
// even with index 2. The name is matched with case ("b" gives -1). A name that is not found gives
// -1 and never falls back to the index or to 0. With no name, a missing, empty or non-numeric
// index gives 0. An index from 0 to count-1 is taken; -1 and 3 give -1. An empty printer list
// always gives -1.
TEST_F(MainWindowTest, PrinterChoiceFromTheSettings) {
    const struct {
        QStringList printers;
        QStringList keys;
        int expected;
    } cases[] = {
        {{"A", "B", "C"}, {"BARKODPRINTER=B", "BARKODPRINTERINDEX=2"}, 1},
        {{"A", "B", "C"}, {"BARKODPRINTER=b", "BARKODPRINTERINDEX=2"}, -1},
        {{"A", "B", "C"}, {"BARKODPRINTER=Z"}, -1},
        {{"A", "B", "C"}, {}, 0},
        {{"A", "B", "C"}, {"BARKODPRINTER=", "BARKODPRINTERINDEX="}, 0},
        {{"A", "B", "C"}, {"BARKODPRINTERINDEX=abc"}, 0},
        {{"A", "B", "C"}, {"BARKODPRINTERINDEX=2"}, 2},
        {{"A", "B", "C"}, {"BARKODPRINTERINDEX=-1"}, -1},
        {{"A", "B", "C"}, {"BARKODPRINTERINDEX=3"}, -1},
        {{}, {"BARKODPRINTER=A"}, -1},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.join(' ').toStdString());
        print::setPrinterListOverride(c.printers);
        // Only the DB section and the case's keys are written, so no earlier case leaks into this
        // one.
        QStringList lines{"[DB]", "CONNSTR=x"};
        folder.writeIni(lines + c.keys);
        // A fresh window per case, since the choice is made only at construction.
        auto* w = new TfrmMain();
        const QComboBox* printers = controls(*w).cbxPrinter;
        EXPECT_EQ(printers->count(), c.printers.size());
        EXPECT_EQ(printers->currentIndex(), c.expected);
        delete w;
    }
}

TEST_F(MainWindowTest, KapatStoresThePrinterChoiceAndClosingFreesTheRecords) {
    // With no printers, Kapat writes index -1 and an empty name.
    print::setPrinterListOverride(QStringList());
    start();
    createWindow();
    frm->show();
    QTest::mouseClick(ctl.btnSave, Qt::LeftButton);
    EXPECT_EQ(ini("BARKODPRINTERINDEX"), "-1");
    EXPECT_EQ(ini("BARKODPRINTER"), "");
    // Kapat hides the window and frees the label type objects and the globals Depo, MerkezDepo and
    // User, while the combo items stay.
    EXPECT_FALSE(frm->isVisible());
    ASSERT_EQ(ctl.cbxBarkodEtiketTipi->count(),
              3); // the items stay, without their objects
    EXPECT_EQ(frm->LabelTypeObject(0), nullptr);
    EXPECT_EQ(Depo, nullptr);
    EXPECT_EQ(MerkezDepo, nullptr);
    EXPECT_EQ(User, nullptr);
}

TEST_F(MainWindowTest, KapatWritesTheSelectedPrinter) {
    // With that name stored, the window selects it at index 1 and Kapat writes both the index and
    // the name back.
    start({"BARKODPRINTER=Ofis Yazıcısı"});
    createWindow();
    frm->show();
    QTest::mouseClick(ctl.btnSave, Qt::LeftButton);
    EXPECT_EQ(ini("BARKODPRINTERINDEX"), "1");
    EXPECT_EQ(ini("BARKODPRINTER"), "Ofis Yazıcısı");
}

// A print system that cannot be asked is not "no printer": Kapat leaves the stored choice, so
// that the next start, with the scheduler back, selects it again. Once through the seam, once
// through CUPS itself with its scheduler at a socket where nothing listens.
TEST_F(MainWindowTest, KapatKeepsThePrinterKeysWhileThePrintSystemCannotBeAsked) {
    // Saved so the environment can be restored after the CUPS case.
    const QByteArray savedServer = qgetenv("CUPS_SERVER");
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"seam", [] { print::setPrinterListUnreadable(); }},
        {"scheduler down",
         [this] {
             print::clearPrinterListOverride();
             qputenv("CUPS_SERVER", QFile::encodeName(folder.path("no-cups.sock")));
             cupsSetServer(nullptr); // read CUPS_SERVER again
         }},
    };
    // In both cases the combo stays empty, yet Kapat keeps the stored name and index. frm and
    // dmdPrj are deleted so the next case's `start` and `createWindow` build everything fresh.
    for (const auto& [name, unreachable] : cases) {
        SCOPED_TRACE(name);
        unreachable();
        start({"BARKODPRINTER=PDF", "BARKODPRINTERINDEX=2"});
        createWindow();
        frm->show();
        EXPECT_EQ(ctl.cbxPrinter->count(), 0);
        QTest::mouseClick(ctl.btnSave, Qt::LeftButton);
        EXPECT_FALSE(frm->isVisible());
        EXPECT_EQ(ini("BARKODPRINTER"), "PDF");
        EXPECT_EQ(ini("BARKODPRINTERINDEX"), "2");
        delete frm;
        frm = nullptr;
        delete dmdPrj;
        dmdPrj = nullptr;
    }
    // A null saved value means the variable was unset, which differs from set but empty.
    if (savedServer.isNull())
        qunsetenv("CUPS_SERVER");
    else
        qputenv("CUPS_SERVER", savedServer);
    // CUPS reads the restored environment again.
    cupsSetServer(nullptr);
}

// Closing by the window's close, not Kapat, writes no printer keys even after the selection
// changed, yet still frees User.
TEST_F(MainWindowTest, CloseButtonDoesNotWriteThePrinterKeys) {
    start({"BARKODPRINTERINDEX=2"});
    createWindow();
    frm->show();
    ctl.cbxPrinter->setCurrentIndex(0);
    frm->close();
    EXPECT_EQ(ini("BARKODPRINTERINDEX"), "2");
    EXPECT_EQ(ini("BARKODPRINTER"), "");
    EXPECT_EQ(User, nullptr);
}

TEST_F(MainWindowTest, WindowSnapsBackToTheCorner) {
    start();
    createWindow();
    frm->show();
    // After the move is processed, the window is back at (0, 0).
    frm->move(150, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(frm->pos(), QPoint(0, 0));
}

// On tab 2 the contact item opens by itself, showing a TFrameDovrane with its image. Switching
// away and back keeps the same frame. Clicking its title closes the item and destroys the frame,
// and the next visit to the tab creates it again.
TEST_F(MainWindowTest, ContactItemOpensWithItsTabAndIsRecreatedAfterClosing) {
    start();
    createWindow();
    frm->show();
    auto* bar = ctl.fbIletisim;
    EXPECT_FALSE(bar->isOpen(0));
    ctl.pgMain->setCurrentIndex(2);
    ASSERT_TRUE(bar->isOpen(0));
    QWidget* first = bar->frame(0);
    ASSERT_NE(qobject_cast<TFrameDovrane*>(first), nullptr);
    EXPECT_FALSE(qobject_cast<TFrameDovrane*>(first)->Image1->pixmap().isNull());
    ctl.pgMain->setCurrentIndex(0);
    ctl.pgMain->setCurrentIndex(2);
    EXPECT_EQ(bar->frame(0), first);
    QTest::mouseClick(bar->titleItem(0), Qt::LeftButton); // closes the item
    EXPECT_FALSE(bar->isOpen(0));
    EXPECT_EQ(bar->frame(0), nullptr);
    ctl.pgMain->setCurrentIndex(0);
    ctl.pgMain->setCurrentIndex(2);
    EXPECT_TRUE(bar->isOpen(0));
    EXPECT_NE(bar->frame(0), nullptr);

    // The settings item opens only when its title is clicked.
    auto* settings = ctl.sFrameBar1;
    // Unlike the contact item, the settings item on tab 1 stays closed until its title is clicked.
    ctl.pgMain->setCurrentIndex(1);
    EXPECT_FALSE(settings->isOpen(0));
    QTest::mouseClick(settings->titleItem(0), Qt::LeftButton);
    EXPECT_NE(qobject_cast<TFrameSettings*>(settings->frame(0)), nullptr);
}

TEST_F(MainWindowTest, LocaleChangeWithEqualSeparatorsEndsTheProgram) {
    start();
    createWindow();
    frm->show();
    // A change that keeps the separators apart shows nothing.
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &change);
    EXPECT_TRUE(messages.shown.empty());

    // Setting the decimal separator equal to the thousands separator triggers the check.
    auto rs = os::turkishRegionalSettings();
    rs.decimalSeparator = rs.thousandSeparator;
    os::setRegionalSettings(rs);
    // Posted from inside the event loop so the check runs during exec. If nothing ends the loop,
    // the guard timer exits with 2 after 5 seconds.
    QTimer::singleShot(0,
                       [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::LocaleChange)); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QCoreApplication::exec(), 0); // ended by the check, not by the guard timer
    ASSERT_EQ(messages.shown.size(), 1u);
    // The regional message is shown once, at (1, 100). The program then ends without running the
    // close handler, which would have freed User.
    EXPECT_EQ(messages.shown[0].text, RegionalMessageText());
    EXPECT_EQ(*messages.shown[0].topLeft, QPoint(1, 100));
    EXPECT_NE(User, nullptr); // the close handler did not run
}

// The main window shown and active, with the demo templates in the current folder and
// printer-command labels ("Barkod Etiketi") copied to a port file.
class ShownMainWindow : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The templates are copied before the working directory moves to the program folder. Label
        // type 2, "Barkod Etiketi", sends its label to the port file.
        folder.copyDemoTemplates();
        oldCwd = QDir::currentPath();
        QDir::setCurrent(folder.path());
        start({"BARKODPORT=" + folder.path("port.bin"), "PORTSENDTYPE=0"});
        createWindow();
        ctl.cbxBarkodEtiketTipi->setCurrentIndex(2);
        frm->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    }
    void TearDown() override {
        QDir::setCurrent(oldCwd);
        MainWindowTest::TearDown();
    }
    QString oldCwd;
};

TEST_F(ShownMainWindow, ModalWindowsOpenedFromTheMainWindowStandAboveItAndGiveTheKeyboardBack) {
    struct Seen {
        QWindow* owner = nullptr;
        Qt::WindowType type = Qt::Widget;
        bool active = false;
    };
    // Records the window's owner, its type and whether it became active. The wait runs inside the
    // modal loop before the window is closed.
    const auto look = [](QWidget& w) {
        return Seen{w.windowHandle()->transientParent(), w.windowType(),
                    QTest::qWaitForWindowActive(&w)};
    };
    // Each modal must be a dialog owned by the main window and become active. The main window must
    // be active again once it closes.
    const auto expectOwnedByTheMainWindow = [&](const Seen& seen) {
        EXPECT_EQ(seen.owner, frm->windowHandle());
        EXPECT_EQ(seen.type, Qt::Dialog);
        EXPECT_TRUE(seen.active);
        EXPECT_TRUE(QTest::qWaitForWindowActive(frm));
    };

    {
        // The settings dialog opens from the button inside the settings frame, which appears only
        // after its title is clicked.
        SCOPED_TRACE("settings dialog");
        ctl.pgMain->setCurrentIndex(1);
        QTest::mouseClick(ctl.sFrameBar1->titleItem(0), Qt::LeftButton);
        auto* frame = qobject_cast<TFrameSettings*>(ctl.sFrameBar1->frame(0));
        ASSERT_NE(frame, nullptr);
        Seen seen;
        onNextModal<TfrmSettings>([&](TfrmSettings& d) {
            seen = look(d);
            d.reject();
        });
        QTest::mouseClick(frame->btnSettings, Qt::LeftButton);
        expectOwnedByTheMainWindow(seen);
        ctl.pgMain->setCurrentIndex(0);
    }
    {
        SCOPED_TRACE("article list");
        Seen seen;
        onNextModal<TfrmlstStok>([&](TfrmlstStok& l) {
            seen = look(l);
            l.reject();
        });
        QTest::keyClick(ctl.edtBarkod, Qt::Key_F10);
        expectOwnedByTheMainWindow(seen);
    }
    {
        SCOPED_TRACE("message box");
        // The recording presenter is swapped out so a real QMessageBox opens. It is put back
        // before the checks, since they could end the block early.
        widgets::setMessagePresenter(nullptr); // the real box
        Seen seen;
        onNextModal<QMessageBox>([&](QMessageBox& b) {
            seen = look(b);
            b.accept();
        });
        // An unknown barcode, "yok", brings the not-found message box on Enter.
        QTest::keyClicks(ctl.edtBarkod, "yok");
        QTest::keyClick(ctl.edtBarkod, Qt::Key_Return); // "Ürün Bulunamadı.!"
        widgets::setMessagePresenter(&messages);
        expectOwnedByTheMainWindow(seen);
    }
}

// Without a window system to ask (offscreen), the program's own record of Esc forgets a press
// whose release reached no window: the list closed on the press.
TEST_F(ShownMainWindow, AnEscThatClosedTheListIsNotDownForTheNextList) {

    // Only the press reaches the list; it closes on the press, so no window gets the release.
    onNextModal<TfrmlstStok>([](TfrmlstStok& l) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&l));
        QTest::keyPress(l.FindSearchBox(u"BARKOD"), Qt::Key_Escape); // closes the list
    });
    QTest::keyClick(ctl.edtBarkod, Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    // The program's own key record no longer holds Esc after the list closed.
    EXPECT_FALSE(widgets::isKeyDown(Qt::Key_Escape));

    onNextModal<TfrmlstStok>([](TfrmlstStok& l) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&l));
        // Enter transfers the first row. The list is rejected only if it is still open.
        QTest::keyClick(l.grdListDBTableView1, Qt::Key_Return);
        if (l.isVisible())
            l.reject(); // a stopped transfer leaves the list open
    });
    QTest::keyClick(ctl.edtBarkod, Qt::Key_F10);
    // Since Esc is not recorded as down, the transfer asks nothing and the article and its label
    // go through.
    EXPECT_TRUE(messages.shown.empty()); // no "Aktarım durdurulsun mu ?"
    EXPECT_EQ(ctl.edtBarkod->text(), "ST00001");
    EXPECT_TRUE(QFile::exists(folder.path("port.bin")));
}

// The question before a row comes exactly while the window system holds Esc down, whatever
// key events the program itself has seen.
TEST_F(ShownMainWindow, TheTransferAsksTheWindowSystemWhetherEscIsDown) {
    // Stands in as the window system's key state for this test's scope. It reports Esc down only
    // when `escDown` is set and unregisters itself when destroyed.
    struct WindowSystemKeys : widgets::KeyStateReader {
        WindowSystemKeys() { widgets::setKeyStateReader(this); }
        ~WindowSystemKeys() override { widgets::setKeyStateReader(nullptr); }
        bool isKeyDown(int key) override { return key == Qt::Key_Escape && escDown; }
        bool escDown = false;
    } keys;

    // Both runs press Esc on the main window without releasing it, so the program has seen the
    // same key events. Only the reader's answer differs.
    for (bool down : {true, false}) {
        SCOPED_TRACE(down);
        keys.escDown = down;
        QTest::keyPress(ctl.edtBarkod, Qt::Key_Escape); // seen, never released
        QFile::remove(folder.path("port.bin"));
        messages.shown.clear();
        // The presenter answers No, so a transfer that asks still goes on.
        messages.answers = {widgets::BoxResult::No};
        onNextModal<TfrmlstStok>([](TfrmlstStok& l) {
            QTest::keyClick(l.grdListDBTableView1, Qt::Key_Return);
            if (l.isVisible())
                l.reject();
        });
        QTest::keyClick(ctl.edtBarkod, Qt::Key_F10);
        if (down) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, "Aktarım durdurulsun mu ?");
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
        EXPECT_TRUE(QFile::exists(folder.path("port.bin"))); // No takes the row all the same
    }
}

} // namespace
