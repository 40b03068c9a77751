#pragma once
#include "core/dmMain.h"
#include "core/startup.h"
#include "core/untGeneral.h"
#include "forms/untMain.h"
#include "platform/os/regional.h"
#include "platform/print/printer_list.h"
#include "tests/forms/controls.h"
#include "tests/support/program_folder.h"
#include "tests/support/recording_messages.h"

#include <gtest/gtest.h>

// A real start-up on a copy of the demo database (on SQLite unless a suite asks for another
// backend), then the main window.
class MainWindowTest : public ::testing::Test {
  protected:
    explicit MainWindowTest(DbBackend backend = DbBackend::SQLite) : folder(backend) {}

    void SetUp() override {
        os::setRegionalSettings(os::turkishRegionalSettings());
        print::setPrinterListOverride({"Etiket-1", "Ofis Yazıcısı", "PDF"});
    }

    void TearDown() override {
        delete frm;
        delete dmdPrj;
        FreeSharedRecords();
        print::clearPrinterListOverride();
        os::clearRegionalSettingsOverride();
    }

    // Writes the settings and runs start-up; extra lines go to section DB.
    void start(const QStringList& extraDb = {}) {
        QStringList lines{"[DB]", "CONNSTR=" + folder.connectionString(), "USERID=2", "DEPOID=2"};
        lines << extraDb;
        folder.writeIni(lines);
        TStartupHooks hooks;
        ASSERT_TRUE(RunStartupSequence(hooks));
    }

    void createWindow() {
        frm = new TfrmMain();
        frmMain = frm;
        ctl = controls(*frm);
    }

    QString ini(const QString& key) {
        QString v;
        ReadIniValue("DB", key, v);
        return v;
    }

    ProgramFolder folder;
    RecordingMessages messages;
    TfrmMain* frm = nullptr;
    MainWindowControls ctl; // frm's controls
};
