/*
 * Draws one prepared page through a QPainter, all inside one save/restore pair so the caller's
 * painter state comes back unchanged. Layout units are scaled to the painter's dpi. The page's
 * printable area is filled and framed first. Then the items are drawn in list order, so later
 * items paint over earlier ones.
 */
#include "platform/report/page_renderer.h"

#include "platform/report/draw.h"

#include <QPainter>

namespace report {

void renderPreparedPage(const PreparedPage& page, QPainter& p, double dpi,
                        const BarcodeEncoder& encoder) {
    p.save();
    // Layout is in 96 units per inch, so at 300 dpi each unit becomes 3.125 device pixels.
    p.scale(dpi / 96.0, dpi / 96.0);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    if (page.page) {
        const Page& pg = *page.page;
        // Margins and paper size are in millimetres. The printable area is the paper less its
        // margins, converted with kPxPerMm.
        const QRectF printable(pg.leftMargin * kPxPerMm, pg.topMargin * kPxPerMm,
                               (page.paperSize.width() - pg.leftMargin - pg.rightMargin) * kPxPerMm,
                               (page.paperSize.height() - pg.topMargin - pg.bottomMargin) *
                                   kPxPerMm);
        draw::fill(p, printable, pg.fill);
        draw::frame(p, printable, pg.frame);
    }

    for (const PreparedItem& item : page.items) {
        // An item without a view stands for a band: only its fill and frame are drawn, at the
        // item's origin.
        if (!item.view) {
            const Band& band = *item.band;
            const QRectF r(item.origin, band.rect.size());
            draw::fill(p, r, band.fill);
            draw::frame(p, r, band.frame);
            continue;
        }
        const View& v = *item.view;
        // View rectangles are relative to their item, so the item's origin shifts them onto the
        // page.
        const QRectF rect(item.origin + v.rect.topLeft(), v.rect.size());
        switch (v.type) {
        case ViewType::Memo:
            draw::memo(p, static_cast<const MemoView&>(v), rect, item.text);
            break;
        case ViewType::Barcode:
        case ViewType::Barcode2D:
            draw::barcode(p, static_cast<const BarcodeView&>(v), rect, item.text, encoder);
            break;
        case ViewType::Line:
            draw::line(p, static_cast<const LineView&>(v), rect);
            break;
        case ViewType::Shape:
            draw::shape(p, static_cast<const ShapeView&>(v), rect);
            break;
        case ViewType::Picture: {
            const auto& pic = static_cast<const PictureView&>(v);
            // An image prepared for this item wins; when it is null, the view's own image is
            // drawn.
            draw::picture(p, pic, rect, item.image.isNull() ? pic.image : item.image);
            break;
        }
        }
    }
    p.restore();
}

} // namespace report
