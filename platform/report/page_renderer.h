#pragma once
#include "platform/report/barcode_encoder.h"
#include "platform/report/prepared_page.h"

class QPainter;

namespace report {

// Draws a prepared page with the painter's origin at the paper's top-left corner; dpi is the
// painter's resolution in device pixels per inch.
void renderPreparedPage(const PreparedPage& page, QPainter& painter, double dpi,
                        const BarcodeEncoder& encoder = zintEncoder());

} // namespace report
