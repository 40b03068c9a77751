#include "platform/report/picture_data.h"

#include <QBuffer>
#include <QImageReader>

namespace report {
namespace {

// Offset of the first known image signature at or after `from`, or -1.
qsizetype findImageStart(const QByteArray& b, qsizetype from) {
    static const QByteArray signatures[] = {
        QByteArray("\x89PNG", 4),
        QByteArray("\xFF\xD8\xFF", 3),
        QByteArray("GIF8"),
        QByteArray("BM"),
    };
    qsizetype best = -1;
    for (const auto& sig : signatures) {
        const qsizetype at = b.indexOf(sig, from);
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    return best;
}

// Offset of the graphic's own bytes in a Delphi "Data" property blob, or -1.
qsizetype payloadOffset(const QByteArray& b) {
    // VCL: 04 "Data" 0A <uint32 size> <len> <class name> [<uint32 size>] <image>
    if (b.startsWith(QByteArray("\x04"
                                "Data\x0A",
                                6)) &&
        b.size() > 11) {
        const int nameLen = static_cast<unsigned char>(b.at(10));
        const QByteArray cls = b.mid(11, nameLen);
        const qsizetype after = 11 + nameLen;
        if (cls == "TPngImage" || cls == "TPNGObject")
            return after;
        if (cls == "TJPEGImage" || cls == "TBitmap" || cls == "TGIFImage")
            return after + 4;
        return -1; // metafiles and other classes
    }
    // FMX: 03 "PNG" 0A <uint32 size> <image>
    if (b.startsWith(QByteArray("\x03PNG\x0A", 5)))
        return 9;
    return -1;
}

} // namespace

QImage imageFromBytes(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64); // MB
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QImage decodePicturePropData(const QString& hex) {
    const QByteArray blob = QByteArray::fromHex(hex.toLatin1());
    if (blob.isEmpty())
        return {};
    qsizetype at = payloadOffset(blob);
    if (at >= 0 && at < blob.size()) {
        QImage image = imageFromBytes(blob.mid(at));
        if (!image.isNull())
            return image;
    }
    // Unknown layout: look for an image signature in the blob.
    at = findImageStart(blob, 0);
    return at >= 0 ? imageFromBytes(blob.mid(at)) : QImage();
}

} // namespace report
