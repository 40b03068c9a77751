#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace report {

// The image stored in a picture's "Picture.PropData" (hex text); a null image when the
// data holds no picture that Qt's image plugins read.
QImage decodePicturePropData(const QString& hex);

// An image from raw bytes (a data field); a null image when unreadable.
QImage imageFromBytes(const QByteArray& bytes);

} // namespace report
