/*
 * Prints one barcode label for an article. A stored procedure first names the label file for the
 * barcode type and label pair, and that name must be a regular file. The article row is then read
 * by barcode, and a zero price is refused unless the ISSIFIRFIYATETIKET setting allows it. The
 * promotion row for the article and price is opened last. Both open rows go to PrintReportLabel
 * for a ".fr3" file and to PrintCommandLabel otherwise. Each query uses its own procedure object
 * on dmdPrj->ConnMain, released when PrintBarcodeLabel returns.
 */
#include "printing/untLabelPrint.h"

#include "core/dmMain.h"
#include "core/untGeneral.h"
#include "printing/untCommandPrint.h"
#include "printing/untReportPrint.h"

#include <QFileInfo>
#include <memory>

namespace {

// A procedure object of its own for one call, on the shared connection.
std::unique_ptr<db::StoredProc> NewProc(const QString& AName) {
    // A fresh object per call keeps the open queries apart: GetSettingValue runs while the article
    // row is still open, and reusing one object would close that row.
    auto sp = std::make_unique<db::StoredProc>(&dmdPrj->ConnMain);
    sp->close();
    sp->setProcedureName(AName);
    // Fetches the procedure's parameter list, which the callers' paramByName lookups rely on.
    sp->refreshParameters();
    return sp;
}

// Only a regular file is a label file: a folder, a device or a pipe is none.
bool LabelFileExists(const QString& AFileName) {
    // False also for an empty name, so a label file list with no row gives the same "not found"
    // message as a missing file.
    return QFileInfo(AFileName).isFile();
}

} // namespace

// Examples: "C:\et\a.FR3" gives ".fr3". "C:\x.dir\label" gives empty, because the text after the
// last dot holds a backslash. "a." gives ".". A name with no dot gives empty.
QString LabelFileExtension(const QString& AFileName) {
    const qsizetype dot = AFileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    QString ext = AFileName.mid(dot);
    for (QChar& c : ext) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return {};
        // Adding 32 maps only ASCII 'A'..'Z' to 'a'..'z'; letters such as 'İ' stay as they are.
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return ext;
}

QString GetSettingValue(const QString& AName) {
    QString result;
    auto sp = NewProc(QStringLiteral("SP_SETTINGS_LIST;1"));
    sp->paramByName(u"@NAME").setAsString(AName);
    sp->open();
    result = sp->fieldByName(u"VALUE").asString();
    sp->close();
    return result;
}

void PrintBarcodeLabel(const QString& ABarkod, int ABarkodTipID, int ABarkodEtiketID,
                       double AMiktar, double AFiyat, double AOncekiFiyat, int APrinterIndex,
                       QString& AMsg) {
    // Emptied first, so a return with an empty AMsg means the label was passed on to a printer
    // routine.
    AMsg.clear();

    QString fileName;
    {
        // The scope releases the file list procedure before the article row is opened.
        auto sp = NewProc(QStringLiteral("SP_STOK_BARKOD_DOSYA_LIST;1"));
        sp->paramByName(u"@BARKODTIPID").setAsInteger(ABarkodTipID);
        sp->paramByName(u"@BARKODETIKETID").setAsInteger(ABarkodEtiketID);
        sp->open();
        fileName = sp->fieldByName(u"DOSYADI").asString();
        sp->close();
    }
    if (!LabelFileExists(fileName)) {
        AMsg = ABarkod + QStringLiteral(" Kodlu Barkoda Ait Barkod Dosyası Bulunamadı.!");
        return;
    }

    auto row = NewProc(QStringLiteral("SP_STOK_MAIN_BARKOD_LIST;1"));
    row->paramByName(u"@BARKOD").setAsString(ABarkod);
    row->open();
    if (row->recordCount() == 0) {
        row->close();
        AMsg = ABarkod + QStringLiteral(" Barkodlu Ürün Bulunamadı.!");
        return;
    }

    // A setting that converts to 0 refuses the label when the price is not above zero. The negated
    // test also refuses negative prices and NaN, because `NaN > 0` is false.
    const int zeroPriceAllowed = StrToIntDef(GetSettingValue(QStringLiteral("ISSIFIRFIYATETIKET")));
    if (zeroPriceAllowed == 0 && !(AFiyat > 0)) {
        AMsg = row->fieldByName(u"STOKADI").asString() +
               QStringLiteral(" İSİMLİ STOĞA AİT FİYAT SIFIR OLDUĞUNDAN ETİKET BASILAMADI.!");
        row->close();
        return;
    }

    // Queried with the article's ID and the label price; the article row stays open because the
    // printer routines read its fields.
    auto promo = NewProc(QStringLiteral("SP_POS_PROMOSYON_URUN_KONTROL;1"));
    promo->paramByName(u"@STOKID").setAsInteger(row->fieldByName(u"ID").asInteger());
    promo->paramByName(u"@FIYAT").setAsFloat(AFiyat);
    promo->open();

    // The lowered extension sends ".FR3" to the report route too. Any other extension, or none,
    // goes to the command route, which alone receives the amount and both prices.
    if (LabelFileExtension(fileName) == QLatin1String(".fr3"))
        PrintReportLabel(fileName, *row, *promo, APrinterIndex, AMsg);
    else
        PrintCommandLabel(fileName, *row, *promo, AMiktar, AFiyat, AOncekiFiyat, AMsg);
}
