#pragma once
#include <QString>
#include <QTemporaryDir>

// A temporary program folder: the executable's folder for the code under test, holding a
// fresh copy of the demo database ("demo.sqlite") and an "Ayarlar.ini".
class ProgramFolder {
  public:
    ProgramFolder();
    ~ProgramFolder();

    QString path(const QString& name = QString()) const;
    QString databasePath() const { return path("demo.sqlite"); }
    QString connectionString() const;
    // Writes "Ayarlar.ini" in the ANSI code page with these lines (CR LF added).
    void writeIni(const QStringList& lines) const;
    QString readIni() const;
    // Copies the demo label templates into "demo/" of the folder.
    void copyDemoTemplates() const;

  private:
    QTemporaryDir dir_;
};

// The demo database built from db/.
QString demoDatabasePath();
QString benchDatabasePath();
