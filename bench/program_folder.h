#pragma once
#include <QString>
#include <QTemporaryDir>

namespace bench {

// A program folder of the benchmarks' own: a writable copy of a database as "data.sqlite", the
// demo templates under "demo", and "Ayarlar.ini" with user 2 in depot 2 and printer-command
// labels going to the file "port.prn". It is the program's folder and the current folder.
class ProgramFolder {
  public:
    explicit ProgramFolder(const QString& database);

    QString filePath(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
};

} // namespace bench
