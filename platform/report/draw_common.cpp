/*
 * Paints report elements with a QPainter. Fonts and pens are built from the report's Font and
 * Frame settings, and the fill, shadow, frame, line, shape and picture routines draw into a
 * caller's rectangle. Most routines normalize that rectangle first, so a negative width or height
 * paints the same area; line keeps the sign to pick the direction of its stroke. picture draws its
 * frame after its body, so frame edges sit on top; shape draws its shadow before its body.
 * turnedBox changes the painter's transform, so callers wrap it in save and restore.
 */
#include "platform/report/draw.h"

#include <QPainterPath>
#include <QPolygonF>
#include <cmath>

namespace report::draw {

QFont qtFont(const Font& font) {
    QFont f(font.name);
    // Rounds the report's fractional pixel size and clamps it to at least 1 px, because Qt rejects
    // zero or negative pixel sizes; 0.4 px becomes 1 px.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize()))));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    // The same glyph advances on screen, image, PDF and printer.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Outline glyphs keep text scalable under the rotation and scaling that memos apply.
    f.setStyleStrategy(QFont::ForceOutline);
    return f;
}

QPen framePen(const Frame& frame) {
    // An invalid colour means no line at all; callers such as line test for Qt::NoPen to skip
    // drawing.
    if (!frame.color.isValid())
        return QPen(Qt::NoPen);
    // A zero or negative width still gives a visible 0.5-unit line rather than Qt's cosmetic
    // zero-width pen.
    QPen pen(frame.color, frame.width > 0 ? frame.width : 0.5);
    switch (frame.style) {
    case LineStyle::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case LineStyle::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    case LineStyle::DashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case LineStyle::DashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    // Solid and Double both draw as a solid line; frame draws Double as two strokes itself.
    default:
        break;
    }
    // Square caps extend each side's ends by half the width, so adjacent sides meet without a
    // notch at the corners.
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// Moves the origin to the rect's centre and rotates by -angle, then returns the box to draw in,
// centred on the new origin. For 90 or 270 degrees the sides swap: a 100x40 rect at 90 gives (-20,
// -50, 40, 100). Any other angle keeps the unswapped size.
QRectF turnedBox(QPainter& p, const QRectF& rect, int angle) {
    const bool sideways = angle == 90 || angle == 270;
    p.translate(rect.center());
    p.rotate(-angle);
    const QSizeF size = sideways ? rect.size().transposed() : rect.size();
    return QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height());
}

void fill(QPainter& p, const QRectF& rect, const Fill& fill) {
    if (!fill.color.isValid())
        return;
    p.fillRect(rect.normalized(), QBrush(fill.color, fill.pattern));
}

void shadow(QPainter& p, const QRectF& rect, const Frame& frame) {
    // A shadow is drawn only when enabled and at least one unit wide.
    if (!frame.dropShadow || frame.shadowWidth <= 0)
        return;
    const double w = frame.shadowWidth;
    const QRectF r = rect.normalized();
    // The shadow is two strips offset by w, down the right and along the bottom. For (0,0,100,50)
    // with w = 2: (100,2,2,50) and (2,50,100,2).
    p.fillRect(QRectF(r.right(), r.top() + w, w, r.height()), frame.shadowColor);
    p.fillRect(QRectF(r.left() + w, r.bottom(), r.width(), w), frame.shadowColor);
}

void frame(QPainter& p, const QRectF& rect, const Frame& frame) {
    // sides is a bit mask of Frame::Left, Right, Top and Bottom; zero draws nothing.
    if (frame.sides == 0 || !frame.color.isValid())
        return;
    const QRectF r = rect.normalized();
    QPen pen = framePen(frame);
    p.setBrush(Qt::NoBrush);
    // inward points from the edge into the rect; a Double line draws two strokes, one pen width
    // outside the edge and one pen width inside.
    const auto side = [&](int bit, QLineF line, QPointF inward) {
        if (!(frame.sides & bit))
            return;
        if (frame.style == LineStyle::Double) {
            const double w = pen.widthF();
            p.setPen(pen);
            p.drawLine(line.translated(-inward * w));
            p.drawLine(line.translated(inward * w));
        } else {
            p.setPen(pen);
            p.drawLine(line);
        }
    };
    side(Frame::Left, QLineF(r.topLeft(), r.bottomLeft()), QPointF(1, 0));
    side(Frame::Right, QLineF(r.topRight(), r.bottomRight()), QPointF(-1, 0));
    side(Frame::Top, QLineF(r.topLeft(), r.topRight()), QPointF(0, 1));
    side(Frame::Bottom, QLineF(r.bottomLeft(), r.bottomRight()), QPointF(0, -1));
}

namespace {

// Draws an arrowhead at tip pointing away from `from`. Example: tip (0,0), from (10,0), length 4,
// width 2 give base (4,0) and wings (4,2) and (4,-2). A zero-length segment or arrow length is
// skipped.
void arrow(QPainter& p, QPointF tip, QPointF from, const LineView& l) {
    const QLineF axis(tip, from);
    if (axis.length() <= 0 || l.arrowLength <= 0)
        return;
    const QPointF dir = (from - tip) / axis.length();
    const QPointF normal(-dir.y(), dir.x());
    const QPointF base = tip + dir * l.arrowLength;
    const QPointF a = base + normal * l.arrowWidth;
    const QPointF b = base - normal * l.arrowWidth;
    // A solid head fills with the pen colour and then clears the brush so later shapes are not
    // filled.
    if (l.arrowSolid) {
        p.setBrush(p.pen().color());
        p.drawPolygon(QPolygonF({tip, a, b}));
        p.setBrush(Qt::NoBrush);
    } else {
        p.drawLine(QLineF(tip, a));
        p.drawLine(QLineF(tip, b));
    }
}

} // namespace

void line(QPainter& p, const LineView& l, const QRectF& rect) {
    QPen pen = framePen(l.frame);
    if (pen.style() == Qt::NoPen)
        return;
    // Flat caps stop the stroke exactly at its end points, so it does not poke out past an arrow
    // tip.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    QLineF seg;
    // The rect is not normalized here: a negative width draws leftward. A non-diagonal line is
    // horizontal when the rect is wider than tall, otherwise vertical; a 100x3 rect draws a
    // 100-unit horizontal line.
    if (l.diagonal)
        seg = QLineF(rect.topLeft(), rect.topLeft() + QPointF(rect.width(), rect.height()));
    else if (std::fabs(rect.width()) > std::fabs(rect.height()))
        seg = QLineF(rect.topLeft(), rect.topLeft() + QPointF(rect.width(), 0));
    else
        seg = QLineF(rect.topLeft(), rect.topLeft() + QPointF(0, rect.height()));
    p.drawLine(seg);
    if (l.arrowStart)
        arrow(p, seg.p1(), seg.p2(), l);
    if (l.arrowEnd)
        arrow(p, seg.p2(), seg.p1(), l);
}

void shape(QPainter& p, const ShapeView& s, const QRectF& rect) {
    const QRectF r = rect.normalized();
    shadow(p, r, s.frame);
    p.setPen(framePen(s.frame));
    p.setBrush(s.fill.color.isValid() ? QBrush(s.fill.color, s.fill.pattern) : QBrush());
    using Shape = ShapeView::Shape;
    switch (s.shape) {
    case Shape::Rectangle:
        p.drawRect(r);
        break;
    case Shape::RoundRectangle: {
        // curve counts in steps of 10 units; with no curve the radius is a quarter of the shorter
        // side, so 80x40 gives 10.
        const double radius = s.curve > 0 ? s.curve * 10 : std::min(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case Shape::Ellipse:
        p.drawEllipse(r);
        break;
    case Shape::Triangle:
        p.drawPolygon(
            QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    case Shape::Diamond:
        p.drawPolygon(
            QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                       QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    case Shape::Diagonal1:
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case Shape::Diagonal2:
        p.drawLine(r.bottomLeft(), r.topRight());
        break;
    }
    // Leaves the brush empty so a following draw call does not inherit this fill.
    p.setBrush(Qt::NoBrush);
}

void picture(QPainter& p, const PictureView& v, const QRectF& rect, const QImage& image) {
    const QRectF r = rect.normalized();
    fill(p, r, v.fill);
    if (!image.isNull() && r.width() > 0 && r.height() > 0) {
        QSizeF size = image.size();
        if (v.stretched) {
            // Stretching either fills the rect exactly or, with keepAspectRatio, scales to the
            // largest size that fits; otherwise the image keeps its own pixel size.
            size = v.keepAspectRatio ? size.scaled(r.size(), Qt::KeepAspectRatio) : r.size();
        }
        QPointF at = r.topLeft();
        if (v.center)
            at = r.center() - QPointF(size.width() / 2, size.height() / 2);
        p.save();
        // The clip keeps an unstretched or centred image from spilling outside the element; save
        // and restore undo the clip and render hint.
        p.setClipRect(r, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(at, size), image);
        p.restore();
    }
    frame(p, r, v.frame);
}

} // namespace report::draw
