/*
 * Looks up named child widgets of the main window and of the settings dialog by type and object
 * name, and gathers their pointers into one struct per window. Each struct looks up all of its
 * controls in its constructor through control. A renamed, retyped or missing control therefore
 * makes construction throw instead of leaving a null pointer. The controls overloads pick the
 * struct by the window's static type and return it by value.
 */
#pragma once
#include "forms/untMain.h"
#include "forms/untSettings.h"
#include "platform/ui/combo_edit.h"
#include "platform/ui/currency_edit.h"
#include "platform/ui/frame_bar.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <stdexcept>
#include <string>

// The control of that kind that the window gives this name; one of a window opened above it
// (a list of the settings dialog) is not taken. Throws when there is none.
template <typename T> T* control(const QWidget& window, const char* name) {
    // findChildren searches all descendants, including widgets of other top-level windows parented
    // below this one. Comparing window() keeps only the widgets drawn in this window, and the
    // first such match wins. A child with the right name but another type is not found.
    for (T* found : window.findChildren<T*>(QString::fromLatin1(name)))
        if (found->window() == &window)
            return found;
    throw std::logic_error(std::string("no control ") + name + " in " +
                           window.objectName().toStdString());
}

// The main window's controls that the tests reach.
struct MainWindowControls {
    // Leaves every pointer null, so a fixture can hold the struct before any window exists and
    // assign it later.
    MainWindowControls() = default;
    explicit MainWindowControls(const TfrmMain& w)
        : pgMain(control<QTabWidget>(w, "pgMain")),
          edtBarkod(control<widgets::ComboEdit>(w, "edtBarkod")),
          edtStokAdi(control<QLineEdit>(w, "edtStokAdi")),
          cbxPrinter(control<QComboBox>(w, "cbxPrinter")),
          cbxBarkodEtiketTipi(control<QComboBox>(w, "cbxBarkodEtiketTipi")),
          edtSatisFiyat(control<widgets::CurrencyEdit>(w, "edtSatisFiyat")),
          edtStokID(control<QLineEdit>(w, "edtStokID")),
          edtBarkodTipID(control<QLineEdit>(w, "edtBarkodTipID")),
          btnSave(control<QPushButton>(w, "btnSave")),
          sFrameBar1(control<widgets::FrameBar>(w, "sFrameBar1")),
          fbIletisim(control<widgets::FrameBar>(w, "fbIletisim")) {}

    QTabWidget* pgMain = nullptr;
    widgets::ComboEdit* edtBarkod = nullptr;
    QLineEdit* edtStokAdi = nullptr;
    QComboBox* cbxPrinter = nullptr;
    QComboBox* cbxBarkodEtiketTipi = nullptr;
    widgets::CurrencyEdit* edtSatisFiyat = nullptr;
    QLineEdit* edtStokID = nullptr;
    QLineEdit* edtBarkodTipID = nullptr;
    QPushButton* btnSave = nullptr;
    widgets::FrameBar* sFrameBar1 = nullptr;
    widgets::FrameBar* fbIletisim = nullptr;
};

// The settings dialog's controls that the tests reach.
struct SettingsControls {
    // There is no default constructor here, so the pointers below, which have no initialisers, are
    // always set by the lookups or the constructor throws.
    explicit SettingsControls(const TfrmSettings& d)
        : pnlSettings(control<QFrame>(d, "pnlSettings")), sPanel1(control<QFrame>(d, "sPanel1")),
          edtConnStr(control<widgets::ComboEdit>(d, "edtConnStr")),
          pnlOther(control<QFrame>(d, "pnlOther")), cbxDepo(control<QComboBox>(d, "cbxDepo")),
          edtBarkodPort(control<QLineEdit>(d, "edtBarkodPort")),
          edtUserID(control<QLineEdit>(d, "edtUserID")),
          edtUserCode(control<widgets::ComboEdit>(d, "edtUserCode")),
          cbxPrinter(control<QComboBox>(d, "cbxPrinter")),
          btnSave(control<QPushButton>(d, "btnSave")),
          btnCancel(control<QPushButton>(d, "btnCancel")),
          edtPass(control<QLineEdit>(d, "edtPass")), sBitBtn2(control<QPushButton>(d, "sBitBtn2")),
          sBitBtn1(control<QPushButton>(d, "sBitBtn1")) {}

    QFrame* pnlSettings;
    QFrame* sPanel1;
    widgets::ComboEdit* edtConnStr;
    QFrame* pnlOther;
    QComboBox* cbxDepo;
    QLineEdit* edtBarkodPort;
    QLineEdit* edtUserID;
    widgets::ComboEdit* edtUserCode;
    QComboBox* cbxPrinter;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    QLineEdit* edtPass;
    QPushButton* sBitBtn2;
    QPushButton* sBitBtn1;
};

// Overload resolution on the window type chooses the struct, and the lookups run again on every
// call.
inline MainWindowControls controls(const TfrmMain& w) {
    return MainWindowControls(w);
}
inline SettingsControls controls(const TfrmSettings& d) {
    return SettingsControls(d);
}
