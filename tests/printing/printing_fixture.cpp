#include "tests/printing/printing_fixture.h"

#include "core/untGeneral.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/os/regional.h"
#include "tests/support/sqlite_fixture.h"

#include <QDir>
#include <QFile>

void PrintingTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(dir.path());
    os::setExecutableDirOverride(dir.path());
    os::setRegionalSettings(os::turkishRegionalSettings());
    os::setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0)); });
    os::setProcessLauncher(&launcher);

    dbPath = path(QStringLiteral("business.sqlite"));
    execSql(dbPath, {
                        "CREATE TABLE SYS_PROCEDURES (NAME TEXT PRIMARY KEY COLLATE NOCASE, "
                        "BODY TEXT NOT NULL)",
                        "CREATE TABLE SYS_PROCEDURE_PARAMS (PROC TEXT NOT NULL COLLATE NOCASE, "
                        "ORDINAL INTEGER NOT NULL, NAME TEXT NOT NULL, TYPE TEXT NOT NULL, "
                        "SIZE INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (PROC, ORDINAL))",
                    });
    dm = std::make_unique<TdmdPrj>();
    dmdPrj = dm.get();
    dm->ConnMain.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dbPath);
}

void PrintingTest::TearDown() {
    dm.reset();
    os::setProcessLauncher(nullptr);
    os::setClock({});
    os::reloadRegionalSettings();
    os::setExecutableDirOverride(QString());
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

void PrintingTest::exec(const QStringList& statements) const {
    execSql(dbPath, statements);
}

std::unique_ptr<db::StoredProc> PrintingTest::openSelect(const QString& select) {
    const QString name = QStringLiteral("SP_TEST_%1").arg(++procCount_);
    QString body = select;
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    exec({QStringLiteral("INSERT INTO SYS_PROCEDURES (NAME, BODY) VALUES ('%1', '%2')")
              .arg(name, body)});
    auto sp = std::make_unique<db::StoredProc>(&dm->ConnMain);
    sp->setProcedureName(name + QStringLiteral(";1"));
    sp->refreshParameters();
    sp->open();
    return sp;
}
