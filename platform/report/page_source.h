#pragma once
#include <QSizeF>
#include <algorithm>

class QPainter;

namespace report {

// Pages to draw: how many there are, the paper of each and how to draw it. What the PDF writer
// and the print targets take of a document.
class PageSource {
  public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    // mm, width x height as printed; empty for a page that is not there.
    virtual QSizeF pageSizeMm(int index) const = 0;
    // Draws a page with the painter's origin at the paper's top-left corner; dpi is the
    // painter's resolution. A page that is not there draws nothing.
    virtual void renderPage(int index, QPainter& painter, double dpi) const = 0;
};

// The pages first .. first + count - 1 of another source, numbered from 0 (to print them apart).
// The source must outlive it.
class PageRun final : public PageSource {
  public:
    PageRun(const PageSource& pages, int first, int count)
        : pages_(pages), first_(std::clamp(first, 0, pages.pageCount())),
          count_(std::clamp(count, 0, pages.pageCount() - first_)) {}

    int pageCount() const override { return count_; }
    QSizeF pageSizeMm(int index) const override {
        return contains(index) ? pages_.pageSizeMm(first_ + index) : QSizeF();
    }
    void renderPage(int index, QPainter& painter, double dpi) const override {
        if (contains(index))
            pages_.renderPage(first_ + index, painter, dpi);
    }

  private:
    bool contains(int index) const { return index >= 0 && index < count_; }

    const PageSource& pages_;
    int first_;
    int count_;
};

} // namespace report
