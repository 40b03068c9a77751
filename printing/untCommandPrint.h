#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class StoredProc;
}

// A label template is a few kB; a file beyond this bound is refused.
constexpr qint64 kMaxLabelFileSize = 1024 * 1024;

// The bytes of a label file. Throws PrintError when the file cannot be read, is not a regular
// file (a device, a pipe) or is larger than the bound.
QByteArray ReadLabelFile(const QString& AFileName);

// The template's lines: a byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE, otherwise
// the bytes are Windows-1254; a NUL ends the text; lines end at CR LF, CR or LF.
// Throws PrintError as ReadLabelFile does.
QStringList ReadTemplateLines(const QString& AFileName);

// The value of placeholder [AName] for one label. A name that no rule knows gives the empty
// text. Throws db::DbError for a missing "GRAMAJ" or promotion column, or an "IFYT" column
// that is not an amount.
QString PlaceholderValue(const QString& AName, const db::StoredProc& ARow,
                         const db::StoredProc& APromo, double AMiktar, double AFiyat,
                         double AOncekiFiyat);

// Fills the line's first placeholder with AValueOf(NAME): spec removed, value cut and filled,
// letters folded. A line without a placeholder is left as read and gives false.
bool FillTemplateLine(QString& ALine, const std::function<QString(const QString&)>& AValueOf);

// Fills the first placeholder of every line: spec removed, value cut and filled, letters
// folded. Lines without a placeholder stay as read.
void FillTemplateLines(QStringList& ALines, const db::StoredProc& ARow,
                       const db::StoredProc& APromo, double AMiktar, double AFiyat,
                       double AOncekiFiyat);

// The output file "Barkod.Txt" in the program folder.
QString LabelOutputPath();

// Writes the lines in Windows-1254, each followed by CR LF; throws PrintError when the file
// cannot be written.
void WriteLabelFile(const QString& AFileName, const QStringList& ALines);

// Fills the template, closes both rows, writes "Barkod.Txt" and sends it by the settings
// "PORTSENDTYPE" and "BARKODPORT". AMsg is empty, or the sending failure text.
void PrintCommandLabel(const QString& AFileName, db::StoredProc& ARow, db::StoredProc& APromo,
                       double AMiktar, double AFiyat, double AOncekiFiyat, QString& AMsg);
