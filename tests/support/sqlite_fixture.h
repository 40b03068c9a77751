#pragma once
#include <QString>
#include <QStringList>

// Runs SQL statements on a SQLite file (created when missing), with the embedded database's
// text functions; fails the test on error.
void execSql(const QString& path, const QStringList& statements);
