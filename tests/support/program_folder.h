#pragma once
#include "tests/support/business_db.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A temporary program folder: the executable's folder for the code under test, holding an
// "Ayarlar.ini" and a fresh copy of the demo database: "demo.sqlite" in the folder, or a
// database of its own on the test run's PostgreSQL.
class ProgramFolder {
  public:
    explicit ProgramFolder(DbBackend backend = DbBackend::SQLite);
    ~ProgramFolder();

    DbBackend backend() const { return backend_; }
    // Empty when the backend is there; otherwise why the test skips.
    QString unavailableText() const;

    QString path(const QString& name = QString()) const;
    QString databasePath() const { return path("demo.sqlite"); }
    QString connectionString() const;
    // Runs statements on the folder's database; fails the test on an error. With two lists,
    // the second is what PostgreSQL runs.
    void execSql(const QStringList& statements) const { execSql(statements, statements); }
    void execSql(const QStringList& sqlite, const QStringList& postgres) const;
    // Writes "Ayarlar.ini" in the ANSI code page with these lines (CR LF added).
    void writeIni(const QStringList& lines) const;
    QString readIni() const;
    // Copies the demo label templates into "demo/" of the folder.
    void copyDemoTemplates() const;

  private:
    QTemporaryDir dir_;
    DbBackend backend_;
    std::unique_ptr<PostgresDatabase> postgres_;
};

// The demo database built from db/.
QString demoDatabasePath();
QString benchDatabasePath();
