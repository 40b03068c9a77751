/*
 * Reads a field spec in braces, kind, start and width, from a template line and applies it to a
 * placeholder's value: the value is cut from a 1-based start to the width, then padded with spaces
 * or zeros on the side the kind names. ParseFieldFormat has to run before the caller looks for the
 * placeholder, because it removes the spec from the line and sets the width from what is left.
 * ReplaceTurkishChars then folds Turkish letters, both as Unicode and as code page 857 bytes read
 * as Windows-1254, to ASCII.
 */
#include "printing/untFieldFormat.h"

#include "core/untGeneral.h"

#include <QStringList>
#include <limits>

namespace {

// Clamped so that a very long line still gives a valid int width.
int LengthOf(const QString& AText) {
    return static_cast<int>(std::min<qsizetype>(AText.size(), std::numeric_limits<int>::max()));
}

// Splits at commas; quoted stretches keep their commas and marks; empty pieces are dropped.
QStringList SplitSpec(QStringView ASpec) {
    // "SL,'a,b',5" gives "SL", "'a,b'" and "5"; ",,SR" gives only "SR"; an unclosed quote keeps
    // the rest in one piece.
    QStringList pieces;
    QString piece;
    QChar quote;
    for (const QChar c : ASpec) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            piece += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            piece += c;
        } else if (c == QLatin1Char(',')) {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

} // namespace

TFieldFormat ParseFieldFormat(QString& ALine) {
    TFieldFormat result;
    // Without a valid spec, the width is the whole line's length.
    result.Width = LengthOf(ALine);

    const qsizetype open = ALine.indexOf(QLatin1Char('{'));
    const qsizetype close = ALine.indexOf(QLatin1Char('}'));
    // The first '{' and the first '}' must enclose at least one character.
    if (open < 0 || close < 0 || close <= open + 1)
        return result;

    const QString spec = ALine.mid(open + 1, close - open - 1);
    const QStringList pieces = SplitSpec(spec);
    // Anything but three pieces leaves the line, spec included, as it was.
    if (pieces.size() != 3)
        return result;

    // Every copy of the same spec text is removed, so the width default below is measured without
    // them.
    ALine.remove(QLatin1Char('{') + spec + QLatin1Char('}'), Qt::CaseSensitive);

    const QString& kind = pieces[0];
    // An unknown kind leaves PadKind as it was, and the value is then cut but not padded.
    if (kind == QLatin1String("SR"))
        result.PadKind = 1;
    else if (kind == QLatin1String("SL"))
        result.PadKind = 2;
    else if (kind == QLatin1String("ZL"))
        result.PadKind = 3;
    else if (kind == QLatin1String("ZR"))
        result.PadKind = 4;
    // A start that is not a number becomes 1; a width that is not a number becomes the length of
    // the line without the spec.
    result.StartPos = StrToIntDef(pieces[1], 1);
    result.Width = StrToIntDef(pieces[2], LengthOf(ALine));
    return result;
}

QString PadLeft(const QString& AText, const QString& AFill, int AWidth) {
    // The value is trimmed first; text at least as long as the width is returned whole, since
    // cutting happens in ApplyFieldFormat.
    const QString text = TrimText(AText);
    if (AWidth > text.size())
        return AFill.repeated(AWidth - text.size()) + text;
    return text;
}

QString PadRight(const QString& AText, const QString& AFill, int AWidth) {
    const QString text = TrimText(AText);
    if (AWidth > text.size())
        return text + AFill.repeated(AWidth - text.size());
    return text;
}

QString SpacePadRight(const QString& AText, int AWidth) {
    return PadRight(AText, QStringLiteral(" "), AWidth);
}

QString SpacePadLeft(const QString& AText, int AWidth) {
    return PadLeft(AText, QStringLiteral(" "), AWidth);
}

QString ZeroPadLeft(const QString& AText, int AWidth) {
    return PadLeft(AText, QStringLiteral("0"), AWidth);
}

QString ZeroPadRight(const QString& AText, int AWidth) {
    return PadRight(AText, QStringLiteral("0"), AWidth);
}

QString ApplyFieldFormat(const QString& AValue, const TFieldFormat& AFormat) {
    // A start below 1 counts as 1. "12345" with start 2, width 3 gives "234"; "7" with ZL and
    // width 4 gives "0007"; a start past the end or a width of 0 or below gives an empty value,
    // which padding then fills to the width.
    const qsizetype start = std::max(AFormat.StartPos, 1);
    QString value;
    if (AFormat.Width > 0 && start <= AValue.size())
        value = AValue.mid(start - 1, AFormat.Width);

    switch (AFormat.PadKind) {
    case 1:
        return SpacePadRight(value, AFormat.Width);
    case 2:
        return SpacePadLeft(value, AFormat.Width);
    case 3:
        return ZeroPadLeft(value, AFormat.Width);
    case 4:
        return ZeroPadRight(value, AFormat.Width);
    default:
        return value;
    }
}

QString ReplaceTurkishChars(const QString& AText) {
    struct Fold {
        char16_t from;
        char16_t to;
    };
    // Each letter by its own code point and by its code page 857 byte read as Windows-1254.
    static constexpr Fold kFolds[] = {
        {0x00C7, u'C'}, {0x20AC, u'C'}, // Ç
        {0x00D6, u'O'}, {0x2122, u'O'}, // Ö
        {0x00DC, u'U'}, {0x0161, u'U'}, // Ü
        {0x00E7, u'c'}, {0x2021, u'c'}, // ç
        {0x00F6, u'o'}, {0x201D, u'o'}, // ö
        {0x00FC, u'u'}, {0x0081, u'u'}, // ü
        {0x011E, u'G'}, {0x00A6, u'G'}, // Ğ
        {0x011F, u'g'}, {0x00A7, u'g'}, // ğ
        {0x0130, u'I'}, {0x02DC, u'I'}, // İ
        {0x0131, u'i'}, {0x008D, u'i'}, // ı
        {0x015E, u'S'}, {0x009E, u'S'}, // Ş
        {0x015F, u's'}, {0x0178, u's'}, // ş
    };
    QString result = AText;
    for (QChar& c : result) {
        // Code points below 0x81 are never folded, so ASCII passes unchanged; every other one is
        // looked up in the table, and the first match wins.
        if (c.unicode() < 0x81)
            continue;
        for (const Fold& f : kFolds) {
            if (c.unicode() == f.from) {
                c = QChar(f.to);
                break;
            }
        }
    }
    return result;
}
