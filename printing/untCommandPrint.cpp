/*
 * Turns a label template into a printer file and sends it. PrintCommandLabel reads and decodes the
 * template, splits it into lines, fills each line's first bracketed placeholder from the product
 * row, the promotion row and the passed amounts, writes Barkod.Txt beside the executable and hands
 * it to the port named in the settings. File problems throw PrintError and database lookups can
 * throw db::DbError; only a failed send is reported through AMsg.
 */
#include "printing/untCommandPrint.h"

#include "core/settings.h"
#include "core/untGeneral.h"
#include "platform/db/stored_proc.h"
#include "platform/os/ansi_codec.h"
#include "platform/os/clock.h"
#include "platform/os/file_read.h"
#include "platform/os/numformat.h"
#include "platform/os/paths.h"
#include "platform/print/port.h"
#include "printing/print_error.h"
#include "printing/untFieldFormat.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Being noreturn lets each failing case in ReadLabelFile end without a break.
[[noreturn]] void FileError(const QString& AText) {
    throw PrintError(AText);
}

QString DecodeTemplate(const QByteArray& ABytes) {
    // The three-byte UTF-8 mark and the two-byte UTF-16 marks are cut off before decoding; text
    // without a mark goes to os::decodeAnsi.
    if (ABytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(ABytes.constData() + 3, ABytes.size() - 3);
    if (ABytes.startsWith("\xFF\xFE") || ABytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(ABytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                             : QStringConverter::Utf16BE);
        return decoder.decode(QByteArrayView(ABytes).sliced(2));
    }
    return os::decodeAnsi(ABytes);
}

} // namespace

QByteArray ReadLabelFile(const QString& AFileName) {
    using Problem = os::FileRead::Problem;
    os::FileRead r = os::readRegularFile(AFileName, kMaxLabelFileSize);
    // Each failing case throws through FileError, so the return is reached after Problem::None.
    switch (r.problem) {
    case Problem::None:
        break;
    case Problem::OpenFailed:
        FileError(QStringLiteral("Barkod dosyası açılamadı: %1 (%2)").arg(AFileName, r.errorText));
    case Problem::NotRegular:
        FileError(QStringLiteral("Barkod dosyası bir dosya değil: %1").arg(AFileName));
    case Problem::ReadFailed:
        FileError(QStringLiteral("Barkod dosyası okunamadı: %1 (%2)").arg(AFileName, r.errorText));
    case Problem::TooBig:
        // With the bound of 1024 × 1024 bytes the message shows 1024 kB.
        FileError(QStringLiteral("Barkod dosyası çok büyük (en çok %1 kB): %2")
                      .arg(kMaxLabelFileSize / 1024)
                      .arg(AFileName));
    }
    return std::move(r.bytes);
}

QStringList ReadTemplateLines(const QString& AFileName) {
    QString text = DecodeTemplate(ReadLabelFile(AFileName));
    // Everything from the first NUL on is dropped before the lines are split.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);

    QStringList lines;
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    // CR LF counts as one break because LF is taken after CR: "a\r\nb\rc\n" gives "a", "b", "c",
    // and "a\n\nb" gives "a", "", "b". A final break adds no empty line, but LF CR gives two.
    while (p < end) {
        const QChar* start = p;
        while (p < end && *p != QLatin1Char('\r') && *p != QLatin1Char('\n'))
            ++p;
        lines << QString(start, p - start);
        if (p < end && *p == QLatin1Char('\r'))
            ++p;
        if (p < end && *p == QLatin1Char('\n'))
            ++p;
    }
    return lines;
}

QString PlaceholderValue(const QString& AName, const db::StoredProc& ARow,
                         const db::StoredProc& APromo, double AMiktar, double AFiyat,
                         double AOncekiFiyat) {
    // A column of that name in the row wins over every computed name below.
    if (const db::Field* column = ARow.findField(AName)) {
        // Matching is by containment and FIYAT is tested first, so any row column whose name
        // contains FIYAT, even BIRIMFIYAT, shows AFiyat and not its own value.
        if (AName.contains(QLatin1String("FIYAT")))
            return FormatAmount(AFiyat);
        if (AName.contains(QLatin1String("IFYT"))) {
            // Taken as an amount from its text: an empty value is no amount either.
            if (column->isNull())
                throw db::DbError(QStringLiteral("'' geçerli bir sayı değil (alan: %1)")
                                      .arg(column->fieldName()));
            return FormatAmount(column->asFloat());
        }
        return column->asString();
    }
    // Reached only when the row has no such column; AFiyat 12.5 with GRAMAJ 250 gives 12.5 × 1000
    // / 250 = 50. GRAMAJ at or below zero, or not a number, gives the empty text.
    if (AName.contains(QLatin1String("BIRIMFIYAT"))) {
        const db::Field& gramaj = ARow.fieldByName(u"GRAMAJ");
        double grams = 0;
        try {
            grams = gramaj.asFloat();
        } catch (const db::DbError&) {
            // Not a number: no unit price.
        }
        if (grams > 0)
            return FormatAmount(AFiyat * 1000 / grams);
        return {};
    }
    if (AName.contains(QLatin1String("INDIRIMLIFIYAT")))
        return FormatAmount(APromo.fieldByName(u"INDIRIMLIFIYAT").asFloat());
    if (AName.contains(QLatin1String("ONCEKIFIYAT")))
        return FormatAmount(AOncekiFiyat);
    if (AName.contains(QLatin1String("INDIRIMTUTARI")))
        return FormatAmount(APromo.fieldByName(u"INDIRIMTUTARI").asFloat());
    if (AName.contains(QLatin1String("ARGOXMIKTAR")))
        return os::floatToStr(AMiktar);
    // Unlike the names above, DATE and DATETIME must match exactly.
    if (AName == QLatin1String("DATE"))
        return os::dateToStr(os::now().date());
    if (AName == QLatin1String("DATETIME")) {
        const QDateTime now = os::now();
        return os::dateToStr(now.date()) + QLatin1Char(' ') + os::timeToStr(now.time());
    }
    return {};
}

// The line is worked on a copy, so ALine is unchanged when false is returned.
bool FillTemplateLine(QString& ALine, const std::function<QString(const QString&)>& AValueOf) {
    QString line = ALine;
    // The spec is parsed and removed before the brackets are searched. For "X[AD]{SL,1,5}" and the
    // value "Elma", the line becomes "X[AD]", the value is cut to "Elma" and padded to " Elma",
    // giving "X Elma".
    const TFieldFormat format = ParseFieldFormat(line);
    const qsizetype open = line.indexOf(QLatin1Char('['));
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    // The first '[' and the first ']' are used: "[]", or "a]b[c]" where ']' comes first, gives
    // false.
    if (open < 0 || close <= open + 1)
        return false;
    const QString name = line.mid(open + 1, close - open - 1);
    const QString value = ApplyFieldFormat(AValueOf(name), format);
    // Every copy of the same "[name]" in the line gets the value, but other names stay as they
    // are.
    line.replace(QLatin1Char('[') + name + QLatin1Char(']'), value, Qt::CaseSensitive);
    // Folding covers the whole line, its literal text as well as the value.
    ALine = ReplaceTurkishChars(line);
    return true;
}

void FillTemplateLines(QStringList& ALines, const db::StoredProc& ARow,
                       const db::StoredProc& APromo, double AMiktar, double AFiyat,
                       double AOncekiFiyat) {
    const auto valueOf = [&](const QString& AName) {
        return PlaceholderValue(AName, ARow, APromo, AMiktar, AFiyat, AOncekiFiyat);
    };
    // Whether a line had a placeholder is not used here.
    for (QString& line : ALines)
        FillTemplateLine(line, valueOf);
}

QString LabelOutputPath() {
    return os::executableDir() + QStringLiteral("Barkod.Txt");
}

void WriteLabelFile(const QString& AFileName, const QStringList& ALines) {
    QByteArray bytes;
    for (const QString& line : ALines) {
        // Every line, the last one too, ends with CR LF.
        bytes += os::encodeAnsi(line);
        bytes += "\r\n";
    }
    QFile file(AFileName);
    // A short write or a failed flush counts as a failure like a failed open; QFile closes the
    // file when it goes out of scope.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush())
        FileError(
            QStringLiteral("Barkod.Txt yazılamadı: %1 (%2)").arg(AFileName, file.errorString()));
}

void PrintCommandLabel(const QString& AFileName, db::StoredProc& ARow, db::StoredProc& APromo,
                       double AMiktar, double AFiyat, double AOncekiFiyat, QString& AMsg) {
    QStringList lines = ReadTemplateLines(AFileName);
    FillTemplateLines(lines, ARow, APromo, AMiktar, AFiyat, AOncekiFiyat);
    // The rows are closed only after filling succeeds; if reading or filling throws, they are left
    // open.
    ARow.close();
    APromo.close();

    const QString output = LabelOutputPath();
    WriteLabelFile(output, lines);
    lines.clear();

    const QString sendType = settings::read(settings::kPortSendType);
    const QString port = settings::read(settings::kBarkodPort);
    const QString failed = QStringLiteral("Barkod Dosyası Barkod Portuna Gönderilemedi.!");
    AMsg.clear();
    // Only the value "1" selects the print command, whose reason is added to the message; any
    // other value, empty included, sends the file to the port.
    if (sendType == QLatin1String("1")) {
        if (const QString why = print::runPrintCommand(output, port); !why.isEmpty())
            AMsg = failed + QLatin1Char(' ') + why;
    } else if (!print::sendFileToPort(output, port)) {
        AMsg = failed;
    }
}
