#pragma once
#include "core/dmMain.h"
#include "tests/support/program_folder.h"
#include "tests/support/recording_launcher.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// A temporary program folder that is also the current folder, Turkish regional settings, a
// fixed clock, a recording process launcher and the data module on a fresh copy of the demo
// database (on SQLite unless a suite asks for another backend).
class PrintingTest : public ::testing::Test {
  protected:
    explicit PrintingTest(DbBackend backend = DbBackend::SQLite) : folder(backend) {}
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& name) const { return folder.path(name); }
    void writeFile(const QString& name, const QByteArray& bytes) const;
    QByteArray readFile(const QString& name) const;
    void setIni(const QString& key, const QString& value) const;
    // Runs SQL on the database copy (the second list on PostgreSQL); query() gives the first
    // column of the first row.
    void exec(const QStringList& statements) const { exec(statements, statements); }
    void exec(const QStringList& sqlite, const QStringList& postgres) const;
    QString query(const QString& select) const;
    // The result of a SELECT, run as a procedure of its own on ConnMain (SQLite only).
    std::unique_ptr<db::StoredProc> openSelect(const QString& select);

    ProgramFolder folder;
    std::unique_ptr<TdmdPrj> dm;
    RecordingLauncher launcher;

  private:
    QString oldCwd_;
    int procCount_ = 0;
};

// Makes the report template at `path` name `printer` in place of its "Default" printer.
inline bool setTemplatePrinter(const QString& path, const QString& printer) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray xml = f.readAll();
    xml.replace("PrintOptions.Printer=\"Default\"",
                "PrintOptions.Printer=\"" + printer.toUtf8() + "\"");
    f.resize(0);
    return f.write(xml) == xml.size();
}
