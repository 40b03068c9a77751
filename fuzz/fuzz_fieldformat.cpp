// Reads a format spec from a template line and fills the line's placeholder.
// Input: UTF-16 code units; the first U+000A separates the line from the value.
#include "printing/untCommandPrint.h"
#include "printing/untFieldFormat.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Widths beyond this only measure the allocator.
constexpr int kMaxWidth = 1 << 20;

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A trailing odd byte is dropped: 5 bytes give two UTF-16 code units.
    std::vector<char16_t> units(size / 2);
    // The copy is skipped for an empty vector, whose data() may be null even for a zero-byte copy.
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    const QString input = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    // With no newline, the whole input is the template line and the value is empty. For example,
    // "ab\ncd" gives line "ab" and value "cd".
    const qsizetype nl = input.indexOf(QLatin1Char('\n'));
    const QString templateLine = nl < 0 ? input : input.left(nl);
    const QString value = nl < 0 ? QString() : input.mid(nl + 1);

    QString line = templateLine;
    // ParseFieldFormat may strip the spec from `line`. The check below requires that it never
    // lengthens the line.
    const TFieldFormat format = ParseFieldFormat(line);
    check(format.PadKind <= 4);
    check(line.size() <= templateLine.size());
    // An unchanged line must give the default format: no padding, start 1, and the whole line as
    // width.
    if (line == templateLine)
        check(format.PadKind == 0 && format.StartPos == 1 && format.Width == templateLine.size());
    if (format.Width > kMaxWidth)
        return 0;

    const QString shaped = ApplyFieldFormat(value, format);
    // A negative width counts as zero, so a padded result must then be empty.
    const qsizetype width = format.Width > 0 ? format.Width : 0;
    // PadKind 0 may only cut the value down to the width. Every other kind must give exactly the
    // width.
    if (format.PadKind == 0)
        check(shaped.size() <= width);
    else
        check(shaped.size() == width);

    const QString folded = ReplaceTurkishChars(shaped);
    // Folding Turkish letters must replace each character with exactly one character.
    check(folded.size() == shaped.size());

    QString filled = templateLine;
    QString seen;
    // The callback records the placeholder name it was asked for. A found placeholder must have a
    // nonempty name, and a line without one must come back unchanged.
    const bool hasPlaceholder = FillTemplateLine(filled, [&](const QString& AName) {
        seen = AName;
        return value;
    });
    if (hasPlaceholder)
        check(!seen.isEmpty());
    else
        check(filled == templateLine);
    return 0;
}
