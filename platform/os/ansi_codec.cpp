/*
 * Builds Windows-1254 tables once per process by converting each byte on its own to UTF-16LE with
 * iconv. decodeAnsi maps every byte through the array, and encodeAnsi looks up each UTF-16 unit in
 * the reverse map. A unit not in the map becomes '?', and so does each surrogate pair.
 */
#include "platform/os/ansi_codec.h"

#include <array>
#include <iconv.h>
#include <unordered_map>

namespace os {
namespace {

struct Cp1254Tables {
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, unsigned char> fromUnicode;

    Cp1254Tables() {
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1254");
        for (int b = 0; b < 256; ++b) {
            char16_t u = static_cast<char16_t>(b);
            // If iconv_open failed, or a byte does not give exactly one 16-bit unit, the byte
            // decodes to the code point of the same value.
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                char in = static_cast<char>(b);
                unsigned char out[4] = {};
                char* inp = &in;
                char* outp = reinterpret_cast<char*>(out);
                size_t inLeft = 1, outLeft = sizeof out;
                // Resets the conversion state so each byte is converted on its own.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) &&
                    outLeft == 2)
                    u = static_cast<char16_t>(out[0] | (out[1] << 8));
            }
            toUnicode[static_cast<size_t>(b)] = u;
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        // Going down from 255 means the lowest byte is written last, so it wins when two bytes
        // decode to the same unit.
        for (int b = 255; b >= 0; --b)
            fromUnicode[toUnicode[static_cast<size_t>(b)]] = static_cast<unsigned char>(b);
    }
};

const Cp1254Tables& tables() {
    static const Cp1254Tables t;
    return t;
}

} // namespace

QString decodeAnsi(const QByteArray& bytes) {
    const auto& t = tables();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (char c : bytes)
        *p++ = QChar(t.toUnicode[static_cast<unsigned char>(c)]);
    return out;
}

QByteArray encodeAnsi(QStringView text) {
    const auto& t = tables();
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A valid pair is one character and gives one '?'; a lone surrogate goes through the map.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.append('?');
            ++i;
            continue;
        }
        const auto it = t.fromUnicode.find(u);
        out.append(it == t.fromUnicode.end() ? '?' : static_cast<char>(it->second));
    }
    return out;
}

} // namespace os
