/*
 * Opens the file with sqlite3_open, registers the project's SQL functions on that handle, runs
 * each statement through sqlite3_exec and closes the handle at the end.
 */
#include "tests/support/sqlite_fixture.h"

#include "platform/db/sqlite_functions.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

void execSql(const QString& path, const QStringList& statements) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &h), SQLITE_OK);
    // The business tables' generated columns and indexes use them.
    EXPECT_EQ(db::registerSqliteFunctions(h), SQLITE_OK);
    for (const QString& s : statements) {
        char* err = nullptr;
        const int rc = sqlite3_exec(h, s.toUtf8().constData(), nullptr, nullptr, &err);
        // A failing statement is reported with SQLite's message and its text, and the loop goes on
        // with the next statement.
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in: " << s.toStdString();
        sqlite3_free(err);
    }
    sqlite3_close(h);
}
