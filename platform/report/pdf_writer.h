#pragma once
#include <QByteArray>

namespace report {

class PageSource;

// The pages as one PDF document, each page in its own width and height, drawn by the same code
// as the screen and the printer. The fonts' glyphs are kept for the process, so a document after
// the first one embeds them without building them again.
QByteArray pdfDocument(const PageSource& pages, int resolution = 600);

} // namespace report
