/*
 * Implements the PrintingTest fixture. SetUp makes the temporary program folder the current
 * folder, fixes the regional settings and the clock, and builds the data module on the folder's
 * database. TearDown undoes those steps in reverse order. The helpers write and read files in the
 * folder, set keys in the DB section of the settings file, run SQL and read a single value back,
 * and wrap a SELECT as a stored procedure so that printing code reads it as an ordinary query
 * result.
 */
#include "tests/printing/printing_fixture.h"

#include "core/untGeneral.h"
#include "platform/os/clock.h"
#include "platform/os/regional.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

void PrintingTest::SetUp() {
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(folder.path());
    os::setRegionalSettings(os::turkishRegionalSettings());
    // Every test sees the same midnight, so date and time placeholders give fixed text.
    os::setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0)); });
    dm = std::make_unique<TdmdPrj>();
    // dmdPrj is pointed at the new module, so code that reaches the data module through it uses
    // this test's connection.
    dmdPrj = dm.get();
    dm->ConnMain.setConnectionString(folder.connectionString());
}

void PrintingTest::TearDown() {
    dm.reset();
    os::setClock({});
    os::clearRegionalSettingsOverride();
    QDir::setCurrent(oldCwd_);
}

void PrintingTest::writeFile(const QString& name, const QByteArray& bytes) const {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    f.write(bytes);
}

QByteArray PrintingTest::readFile(const QString& name) const {
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void PrintingTest::setIni(const QString& key, const QString& value) const {
    WriteIniValue(QStringLiteral("DB"), key, value);
}

void PrintingTest::exec(const QStringList& sqlite, const QStringList& postgres) const {
    folder.execSql(sqlite, postgres);
}

QString PrintingTest::query(const QString& select) const {
    if (folder.backend() == DbBackend::PostgreSQL)
        return queryOdbc(folder.connectionString(), select);
    // On SQLite the database file is opened directly; a failed prepare, or a statement that gives
    // no row, records a test failure and returns an empty string.
    sqlite3* h = nullptr;
    QString result;
    if (sqlite3_open(QFile::encodeName(folder.databasePath()).constData(), &h) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, select.toUtf8().constData(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        else
            ADD_FAILURE() << sqlite3_errmsg(h) << " in: " << select.toStdString();
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    return result;
}

std::unique_ptr<db::StoredProc> PrintingTest::openSelect(const QString& select) {
    // The counter gives each SELECT its own procedure name within a test, so several rows can be
    // open at once.
    const QString name = QStringLiteral("SP_TEST_%1").arg(++procCount_);
    QString body = select;
    // Quotes are doubled so the SELECT fits inside the quoted BODY value of the INSERT.
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    exec({QStringLiteral("INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('%1', '%2')")
              .arg(name, body)});
    auto sp = std::make_unique<db::StoredProc>(&dm->ConnMain);
    sp->setProcedureName(name + QStringLiteral(";1"));
    sp->refreshParameters();
    sp->open();
    return sp;
}
