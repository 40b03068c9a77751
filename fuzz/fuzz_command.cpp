// A whole printer-command template: read (byte-order marks, line ends, NUL), filled, written
// as the label file. Input: the template file's bytes.
#include "fuzz/fuzz_support.h"
#include "platform/os/ansi_codec.h"
#include "printing/untCommandPrint.h"
#include "printing/untFieldFormat.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace {

constexpr int kMaxWidth = 1 << 16;

// Values of every kind a label row gives: empty, Turkish text, amounts, long text.
QString valueOf(const QString& AName) {
    static const QString values[] = {
        QString(),
        QStringLiteral("Şekerli Çay Bardağı İĞÜÖ"),
        QStringLiteral("1.234,50"),
        QStringLiteral("8690000000012"),
        QString(300, QChar(u'ı')),
    };
    return values[static_cast<size_t>(qHash(AName)) % std::size(values)];
}

QByteArray withoutLineBreaks(QByteArray bytes) {
    bytes.replace('\r', QByteArray()).replace('\n', QByteArray());
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString templ = scratchFolder() + QStringLiteral("/label.prn");
    {
        QFile f(templ);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(input) == input.size());
    }

    const QStringList read = ReadTemplateLines(templ);
    for (const QString& line : read)
        check(!line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(u'\0')));

    // Widths beyond this only measure the allocator.
    for (QString line : read)
        if (ParseFieldFormat(line).Width > kMaxWidth)
            return 0;

    QStringList lines = read;
    bool anyPlaceholder = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (FillTemplateLine(lines[i], valueOf))
            anyPlaceholder = true;
        else
            check(lines[i] == read[i]);
    }

    const QString out = scratchFolder() + QStringLiteral("/Barkod.Txt");
    WriteLabelFile(out, lines);
    QFile f(out);
    check(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    QByteArray expected;
    for (const QString& line : lines)
        expected += os::encodeAnsi(line) + "\r\n";
    check(written == expected);

    // Without a mark and a placeholder, every byte before a NUL passes through as it was.
    const bool marked = input.startsWith("\xEF\xBB\xBF") || input.startsWith("\xFF\xFE") ||
                        input.startsWith("\xFE\xFF");
    if (!marked && !anyPlaceholder) {
        const qsizetype nul = input.indexOf('\0');
        check(withoutLineBreaks(written) == withoutLineBreaks(nul < 0 ? input : input.left(nul)));
    }
    return 0;
}
