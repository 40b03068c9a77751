#pragma once
#include "platform/report/template.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

namespace report {

// One object placed on a prepared page, with its values taken.
struct PreparedItem {
    const View* view = nullptr; // null: the background and frame of `band`
    const Band* band = nullptr;
    QPointF origin; // px at 96 dpi from the paper's top-left corner
    QString text;   // memo text or barcode data
    QImage image;   // picture from a data field or file link
};

struct PreparedPage {
    const Page* page = nullptr;
    QSizeF paperSize; // mm, width x height as printed
    std::vector<PreparedItem> items;
};

struct PreparedReport {
    std::shared_ptr<const Template> source; // keeps the items' pointers valid
    std::vector<PreparedPage> pages;
};

} // namespace report
