/*
 * Draws a memo: shadow and fill first, then its text laid out paragraph by paragraph inside the
 * gap-reduced, optionally rotated and clipped box, and the frame last, outside the rotation.
 * layoutText positions every line from y = 0 and reports the block height, which memo uses to
 * place the block vertically before drawing each layout at one shared offset.
 */
#include "platform/report/draw.h"

#include <QTextLayout>
#include <cmath>
#include <memory>
#include <vector>

namespace report::draw {
namespace {

Qt::Alignment horizontal(HAlign a) {
    switch (a) {
    case HAlign::Right:
        return Qt::AlignRight;
    case HAlign::Center:
        return Qt::AlignHCenter;
    // Block alignment maps to Qt justification.
    case HAlign::Block:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

// Lays the paragraphs out from y = 0; returns the height of the block.
double layoutText(const QString& text, const QFont& font, const MemoView& m, double width,
                  std::vector<std::unique_ptr<QTextLayout>>& layouts) {
    QTextOption option;
    option.setAlignment(horizontal(m.hAlign));
    option.setWrapMode(m.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    double y = 0;
    bool firstLine = true;
    // Each newline starts a separate QTextLayout so explicit line breaks survive regardless of
    // word wrap.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        auto layout = std::make_unique<QTextLayout>(para, font);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (;;) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            // A width of at least 1 keeps a memo narrower than its gaps from producing a
            // zero-width line.
            line.setLineWidth(std::max(width, 1.0));
            // lineSpacing is added between lines, also across paragraph boundaries, but never
            // above the first line.
            if (!firstLine)
                y += m.lineSpacing;
            line.setPosition(QPointF(0, y));
            y += line.height();
            firstLine = false;
        }
        layout->endLayout();
        layouts.push_back(std::move(layout));
    }
    return y;
}

} // namespace

void memo(QPainter& p, const MemoView& m, const QRectF& rect, const QString& text) {
    const QRectF r = rect.normalized();
    shadow(p, r, m.frame);
    fill(p, r, m.fill);
    if (!text.isEmpty() && r.width() > 0 && r.height() > 0) {
        p.save();
        // Everything after this point draws in the rotated coordinate system until restore.
        const QRectF local = turnedBox(p, r, m.rotation);
        if (m.clipped)
            p.setClipRect(local, Qt::IntersectClip);
        // Gaps shrink the box on both sides; inner.width() may become zero or negative, which
        // layoutText clamps to 1.
        const QRectF inner = local.adjusted(m.gapX, m.gapY, -m.gapX, -m.gapY);

        QFont font = qtFont(m.font);
        if (m.charSpacing != 0)
            font.setLetterSpacing(QFont::AbsoluteSpacing, m.charSpacing);
        std::vector<std::unique_ptr<QTextLayout>> layouts;
        const double height = layoutText(text, font, m, inner.width(), layouts);
        double top = inner.top();
        // Vertical alignment places the whole block: inner top 0, height 100 and a 40-unit block
        // centred give top 30; bottom-aligned gives 60.
        if (m.vAlign == VAlign::Center)
            top = inner.center().y() - height / 2;
        else if (m.vAlign == VAlign::Bottom)
            top = inner.bottom() - height;
        p.setPen(m.font.color);
        for (const auto& layout : layouts)
            layout->draw(&p, QPointF(inner.left(), top));
        p.restore();
    }
    frame(p, r, m.frame);
}

} // namespace report::draw
