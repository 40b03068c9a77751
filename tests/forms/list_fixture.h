#pragma once
#include "core/dmMain.h"
#include "core/untGeneral.h"
#include "forms/untlstMain.h"
#include "platform/os/regional.h"
#include "tests/support/program_folder.h"
#include "tests/support/recording_messages.h"
#include "tests/support/sqlite_fixture.h"

#include <QAbstractItemModel>
#include <QTest>
#include <gtest/gtest.h>

// Shown and active, so that focus behaves as on screen.
inline void showActive(QWidget* w) {
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// Centre of a row's cell in a visible column, in viewport coordinates.
inline QPoint rowPoint(grid::DataGridView* view, int row) {
    const QModelIndex i = view->model()->index(row, view->firstVisibleColumn());
    return view->visualRect(i).center();
}

inline void clickRow(grid::DataGridView* view, int row,
                     Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, rowPoint(view, row));
}

// Text shown in a cell of a column, found by field name.
inline QString cellText(grid::DataGridView* view, int row, const QString& fieldName) {
    for (int c = 0; c < view->columnCount(); ++c)
        if (view->column(c)->fieldName() == fieldName)
            return view->model()->index(row, c).data().toString();
    ADD_FAILURE() << "no column " << fieldName.toStdString();
    return {};
}

// The value that the last opening passed for a parameter (invalid: not passed).
inline QVariant sentValue(TfrmlstMain* frm, const char* param) {
    const db::Parameter* p = frm->spList.findParam(QString::fromLatin1(param));
    return p && p->isAssigned() ? p->value() : QVariant();
}

// A run of the program as far as the lists need it: the data module connected to a copy of
// the demo database, the working depot "KADIKOY", and a fresh first-opening flag.
class ListTest : public ::testing::Test {
  protected:
    explicit ListTest(DbBackend backend = DbBackend::SQLite) : folder(backend) {}
    void SetUp() override {
        os::setRegionalSettings(os::turkishRegionalSettings());
        dmdPrj = new TdmdPrj();
        dmdPrj->ConnMain.setConnectionString(folder.connectionString());
        Depo = new TDepo(2, 2, 200, "KADIKOY", "Kadıköy Şube");
        FirstListOpen = true;
        TransferContinue = true;
    }

    void TearDown() override {
        delete Depo;
        Depo = nullptr;
        delete dmdPrj;
        dmdPrj = nullptr;
        os::clearRegionalSettingsOverride();
    }

    ProgramFolder folder;
    RecordingMessages messages;
};
