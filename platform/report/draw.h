#pragma once
#include "platform/report/barcode_encoder.h"
#include "platform/report/template.h"

#include <QFont>
#include <QPainter>
#include <QRectF>

// Internal: drawing of single objects in px at 96 dpi.
namespace report::draw {

QFont qtFont(const Font& font);
QPen framePen(const Frame& frame);

// Turns the painter about the centre of `rect` by `angle` degrees (counter-clockwise) and gives
// the object's box in the turned coordinates, centred on the origin.
QRectF turnedBox(QPainter& p, const QRectF& rect, int angle);

void fill(QPainter& p, const QRectF& rect, const Fill& fill);
void frame(QPainter& p, const QRectF& rect, const Frame& frame);
void shadow(QPainter& p, const QRectF& rect, const Frame& frame);

void memo(QPainter& p, const MemoView& m, const QRectF& rect, const QString& text);
void barcode(QPainter& p, const BarcodeView& b, const QRectF& rect, const QString& data,
             const BarcodeEncoder& encoder);
void line(QPainter& p, const LineView& l, const QRectF& rect);
void shape(QPainter& p, const ShapeView& s, const QRectF& rect);
void picture(QPainter& p, const PictureView& v, const QRectF& rect, const QImage& image);

} // namespace report::draw
