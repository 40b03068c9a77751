/*
 * Prepares the program folder for one test. The constructor gives it either a writable copy of the
 * demo SQLite file or a PostgreSQL database, then makes the folder the global executable folder.
 * The destructor resets that override to empty, not to any earlier value. The other methods choose
 * by backend_. On PostgreSQL without a database they do nothing or return empty text. The INI file
 * is written and read in the ANSI code page.
 */
#include "tests/support/program_folder.h"

#include "platform/os/ansi_codec.h"
#include "platform/os/paths.h"
#include "tests/support/sqlite_fixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

QString demoDatabasePath() {
    return QStringLiteral(PILVONEX_BUILD_DIR "/db/demo.sqlite");
}
QString benchDatabasePath() {
    return QStringLiteral(PILVONEX_BUILD_DIR "/db/bench.sqlite");
}

ProgramFolder::ProgramFolder(DbBackend backend) : backend_(backend) {
    // A failed temporary folder is reported, but construction goes on.
    EXPECT_TRUE(dir_.isValid());
    if (backend == DbBackend::SQLite) {
        EXPECT_TRUE(QFile::copy(demoDatabasePath(), databasePath()))
            << demoDatabasePath().toStdString();
        // The copy gets owner read/write so tests can change it whatever permissions the build's
        // file has.
        QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else if (!postgresConnectionString().isEmpty()) {
        postgres_ = std::make_unique<PostgresDatabase>();
        EXPECT_TRUE(postgres_->isValid());
    }
    // Set last, so code under test resolves its own folder to this one only once the database is
    // in place.
    os::setExecutableDirOverride(dir_.path());
}

ProgramFolder::~ProgramFolder() {
    os::setExecutableDirOverride(QString());
}

QString ProgramFolder::path(const QString& name) const {
    // An empty name gives the folder with a trailing slash, e.g. "/tmp/x/"; otherwise the name is
    // joined to the folder.
    return name.isEmpty() ? dir_.path() + "/" : dir_.filePath(name);
}

QString ProgramFolder::unavailableText() const {
    // SQLite is always available, since the constructor copies its file.
    if (backend_ == DbBackend::PostgreSQL && !postgres_)
        return postgresUnavailableText();
    return {};
}

QString ProgramFolder::connectionString() const {
    // On PostgreSQL the string comes from the test database object, or is empty when none was
    // created.
    if (backend_ == DbBackend::PostgreSQL)
        return postgres_ ? postgres_->connectionString() : QString();
    return "Provider=SQLite;Data Source=" + databasePath();
}

// The SQLite list goes to the copied file and the PostgreSQL list to the test database; nothing
// runs for PostgreSQL without a database.
void ProgramFolder::execSql(const QStringList& sqlite, const QStringList& postgres) const {
    if (backend_ == DbBackend::SQLite)
        ::execSql(databasePath(), sqlite);
    else if (postgres_)
        postgres_->exec(postgres);
}

void ProgramFolder::writeIni(const QStringList& lines) const {
    QFile f(path("Ayarlar.ini"));
    // On failure ASSERT_TRUE returns from this function, and no lines are written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Each line is encoded separately and ended with CR LF, so {"a","b"} becomes "a\r\nb\r\n",
    // last line included.
    for (const QString& l : lines)
        f.write(os::encodeAnsi(l) + "\r\n");
}

QString ProgramFolder::readIni() const {
    QFile f(path("Ayarlar.ini"));
    // A missing file reads as empty text, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return os::decodeAnsi(f.readAll());
}

void ProgramFolder::copyDemoTemplates() const {
    const QDir source(QStringLiteral(PILVONEX_SOURCE_DIR "/demo"));
    // mkpath also succeeds when "demo" already exists; only plain files are copied, and
    // QFile::copy leaves any existing file in place.
    QDir(dir_.path()).mkpath("demo");
    for (const QString& name : source.entryList(QDir::Files))
        QFile::copy(source.filePath(name), path("demo/" + name));
}
