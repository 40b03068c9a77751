/*
 * Turns a report template and its record sources into prepared pages. BandLayout walks each report
 * page: it places the page-level bands around each page and runs the tree of data bands, built
 * from design positions, once per record. Each placed view gets its text or image fixed at that
 * moment from the current record, so placement order is evaluation order. BandLayout also serves
 * the Evaluator as its NameSource for fields, system variables and variables. When a memo mentions
 * TotalPages, the whole layout runs twice, and the second pass knows the page count from the
 * first.
 */
#include "platform/report/band_layout.h"

#include "platform/os/clock.h"
#include "platform/os/file_read.h"
#include "platform/report/expression.h"
#include "platform/report/picture_data.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace report {
namespace {

// Limits that end work early. Reaching kMaxPages or exceeding kMaxPlacements sets stopped_ for the
// pass; kMaxRecords caps each record loop; kMaxChildChain caps how many Child bands follow one
// another.
constexpr size_t kMaxPages = 5000;
constexpr int kMaxRecords = 100000;
constexpr int kMaxChildChain = 16;
constexpr int kMaxPlacements = 100000; // bands placed in one preparation

// One data band with the bands that belong to it; children are deeper-level data bands, run once
// per record of this band.
struct DataNode {
    const Band* band = nullptr;
    const Band* header = nullptr;
    const Band* footer = nullptr;
    std::vector<const Band*> groupHeaders; // outer first
    std::vector<const Band*> groupFooters; // inner first
    std::vector<std::unique_ptr<DataNode>> children;
};

// Page-level bands are placed by startPage, runPageOnce and endPage instead; every other type goes
// into the data tree.
bool isDataTreeBand(BandType t) {
    switch (t) {
    case BandType::ReportTitle:
    case BandType::ReportSummary:
    case BandType::PageHeader:
    case BandType::PageFooter:
    case BandType::ColumnHeader:
    case BandType::ColumnFooter:
    case BandType::Overlay:
    case BandType::Child:
        return false;
    default:
        return true;
    }
}

// Links headers, footers and groups to data bands by their design positions.
std::vector<std::unique_ptr<DataNode>> buildDataTree(const Page& page) {
    std::vector<const Band*> sorted;
    for (const auto& b : page.bands)
        if (isDataTreeBand(b.type))
            sorted.push_back(&b);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Band* a, const Band* b) { return a->rect.top() < b->rect.top(); });

    std::vector<std::unique_ptr<DataNode>> roots;
    std::vector<DataNode*> path; // last node at each level on the way down
    const Band* pendingHeader = nullptr;
    std::vector<const Band*> pendingGroups;
    DataNode* last = nullptr;
    // Bands are taken top to bottom. A header or group header waits for the next data band. A data
    // band pops the path to the nearest earlier band of lower level and becomes its child, or else
    // a root. Example: Master (level 1) at 10, Detail (level 2) at 30, Master2 (level 1) at 50.
    // Detail becomes a child of Master; Master2 pops both and is a root. Footers and group footers
    // go to the most recent data band, which keeps only its first footer.
    for (const Band* b : sorted) {
        const int level = b->dataLevel();
        if (b->type == BandType::Header) {
            pendingHeader = b;
        } else if (b->type == BandType::GroupHeader) {
            pendingGroups.push_back(b);
        } else if (level > 0) {
            auto node = std::make_unique<DataNode>();
            node->band = b;
            node->header = pendingHeader;
            node->groupHeaders = std::move(pendingGroups);
            pendingHeader = nullptr;
            pendingGroups.clear();
            while (!path.empty() && path.back()->band->dataLevel() >= level)
                path.pop_back();
            DataNode* raw = node.get();
            if (path.empty())
                roots.push_back(std::move(node));
            else
                path.back()->children.push_back(std::move(node));
            path.push_back(raw);
            last = raw;
        } else if (b->type == BandType::Footer) {
            if (last && !last->footer)
                last->footer = b;
        } else if (b->type == BandType::GroupFooter) {
            if (last)
                last->groupFooters.push_back(b);
        }
    }
    return roots;
}

// Any memo on a page or band whose text contains TotalPages, in any letter case, makes run lay the
// report out twice.
bool mentionsTotalPages(const Template& t) {
    const auto check = [](const std::vector<std::unique_ptr<View>>& views) {
        for (const auto& v : views)
            if (v->type == ViewType::Memo && static_cast<const MemoView&>(*v).text.contains(
                                                 QLatin1String("TotalPages"), Qt::CaseInsensitive))
                return true;
        return false;
    };
    for (const auto& p : t.pages) {
        if (check(p.views))
            return true;
        for (const auto& b : p.bands)
            if (check(b.views))
                return true;
    }
    return false;
}

class BandLayout : public NameSource {
  public:
    explicit BandLayout(const LayoutInput& in)
        : in_(in), t_(*in.source), evaluator_(*this, in_.settings) {}

    PreparedReport run() {
        // First pass: TotalPages answers the current page number. If needed, that pass's page
        // count is kept and everything is laid out again from empty; stopped_ and placements_ are
        // reset here, pageNo_ by runAll. A first pass cut off by kMaxPages gives 5000.
        runAll();
        if (mentionsTotalPages(t_)) {
            totalPages_ = static_cast<int>(pages_.size());
            pages_.clear();
            stopped_ = false;
            placements_ = 0;
            runAll();
        }
        PreparedReport out;
        out.source = in_.source;
        out.pages = std::move(pages_);
        return out;
    }

    // ---- NameSource
    std::optional<Resolved> field(const QString& alias, const QString& name) override {
        // An unknown alias gives nullopt, while a known source without that field gives an empty
        // Resolved: two distinct answers.
        RecordSource* ds = findSource(alias);
        if (!ds)
            return std::nullopt;
        if (!ds->hasField(name))
            return Resolved{};
        return Resolved{ds->value(name), ds->displayText(name)};
    }

    std::optional<QVariant> systemVariable(const QString& name) override {
        // Names match in any letter case; unknown names give nullopt. TotalPages falls back to the
        // current page while totalPages_ is still 0.
        const auto is = [&](const char* n) {
            return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
        };
        if (is("Page") || is("Page#"))
            return pageNo_;
        if (is("TotalPages") || is("TotalPages#"))
            return totalPages_ > 0 ? totalPages_ : pageNo_;
        if (is("Line") || is("Line#"))
            return line_;
        if (is("Date"))
            return os::now().date();
        if (is("Time"))
            return os::now().time();
        if (is("CopyName#"))
            return QString();
        return std::nullopt;
    }

    void askHandler(const QString& name, QVariant& value) override {
        // Without a handler the value stays as passed in.
        if (in_.onGetValue)
            in_.onGetValue(name, value);
    }

    const Variable* variable(const QString& name) override { return t_.findVariable(name); }

  private:
    RecordSource* findSource(const QString& alias) const {
        // The first enabled source whose user name matches, letter case ignored; an empty alias or
        // no match gives nullptr, which callers treat as unbound.
        if (alias.isEmpty())
            return nullptr;
        for (RecordSource* ds : in_.sources)
            if (ds && ds->userName().compare(alias, Qt::CaseInsensitive) == 0)
                return ds;
        return nullptr;
    }

    // ---- pages
    void runAll() {
        // pageNo_ counts across all report pages of a pass. Each source is rewound so the second
        // pass sees the same records. Pages marked as a subreport target are skipped.
        pageNo_ = 0;
        for (RecordSource* ds : in_.sources)
            if (ds)
                ds->first();
        for (const auto& page : t_.pages) {
            if (stopped_)
                break;
            if (!page.subreportTarget)
                runReportPage(page);
        }
    }

    void runReportPage(const Page& page) {
        page_ = &page;
        // Only the first band of each page-level type is used; later ones are ignored.
        title_ = summary_ = pageHeader_ = pageFooter_ = columnHeader_ = columnFooter_ = overlay_ =
            nullptr;
        for (const auto& b : page.bands) {
            switch (b.type) {
            case BandType::ReportTitle:
                title_ = title_ ? title_ : &b;
                break;
            case BandType::ReportSummary:
                summary_ = summary_ ? summary_ : &b;
                break;
            case BandType::PageHeader:
                pageHeader_ = pageHeader_ ? pageHeader_ : &b;
                break;
            case BandType::PageFooter:
                pageFooter_ = pageFooter_ ? pageFooter_ : &b;
                break;
            case BandType::ColumnHeader:
                columnHeader_ = columnHeader_ ? columnHeader_ : &b;
                break;
            case BandType::ColumnFooter:
                columnFooter_ = columnFooter_ ? columnFooter_ : &b;
                break;
            case BandType::Overlay:
                overlay_ = overlay_ ? overlay_ : &b;
                break;
            default:
                break;
            }
        }
        const auto tree = buildDataTree(page);
        // A page bound to a source is laid out once per record, each time from a fresh page, up to
        // kMaxRecords; otherwise once.
        if (RecordSource* ds = findSource(page.dataSetName)) {
            ds->first();
            for (int n = 0; !ds->eof() && n < kMaxRecords && !stopped_; ++n) {
                runPageOnce(tree);
                ds->next();
            }
        } else {
            runPageOnce(tree);
        }
    }

    void runPageOnce(const std::vector<std::unique_ptr<DataNode>>& tree) {
        if (!startPage(true))
            return;
        for (const auto& node : tree)
            runData(*node);
        // The summary follows the last data band, then the column footer. The page is then closed
        // as the last one, so a footer with printOnLastPage appears there.
        if (summary_)
            showBand(*summary_);
        if (columnFooter_)
            showBand(*columnFooter_);
        endPage(true);
    }

    // Page margins, paper size and column geometry are in millimetres; band rects and curY_ are
    // already pixels.
    double px(double mm) const { return mm * kPxPerMm; }

    bool startPage(bool firstOfReportPage) {
        // The page cap stops the whole pass, not just this report page.
        if (pages_.size() >= kMaxPages) {
            stopped_ = true;
            return false;
        }
        pages_.emplace_back();
        // Taken again after each emplace_back, because growth of pages_ may move its elements.
        cur_ = &pages_.back();
        cur_->page = page_;
        cur_->paperSize = QSizeF(page_->paperWidth, page_->paperHeight);
        ++pageNo_;
        column_ = 0;
        curY_ = px(page_->topMargin);
        bottom_ = px(page_->paperHeight - page_->bottomMargin);
        // bottom_ is the lowest y bands may reach; the footer's height is reserved below it only
        // when the footer is visible.
        if (pageFooter_ && pageFooter_->visible)
            bottom_ -= pageFooter_->rect.height();

        // inSetup_ keeps makeRoom from breaking pages while page views, overlay, title and headers
        // are placed, and keeps them out of placedOnPage_.
        inSetup_ = true;
        const QPointF pageOrigin(px(page_->leftMargin), px(page_->topMargin));
        placeViews(page_->views, pageOrigin);
        // The overlay sits at the top margin and does not move curY_.
        if (overlay_ && overlay_->visible)
            placeBand(*overlay_, pageOrigin.x() + overlay_->rect.left(), pageOrigin.y());
        // pageNo_ counts from the pass's first page, so a later report page's first page is page 2
        // or more and gets its header.
        const bool headerHere =
            pageHeader_ && (pageNo_ > 1 || pageHeader_->printOnFirstPage || !firstOfReportPage);
        if (firstOfReportPage && title_ && page_->titleBeforeHeader)
            showBand(*title_);
        if (headerHere)
            showBand(*pageHeader_);
        if (firstOfReportPage && title_ && !page_->titleBeforeHeader)
            showBand(*title_);
        if (columnHeader_)
            showBand(*columnHeader_);
        inSetup_ = false;
        // Further page columns restart here, below the headers.
        columnTop_ = curY_;
        placedOnPage_ = false;
        return true;
    }

    void endPage(bool last) {
        if (!cur_)
            return;
        // The height is the y reached plus the footer height plus the bottom margin, converted
        // back to mm, with a minimum of 1 mm; the footer then sits right at curY_.
        if (page_->endlessHeight) {
            const double footer = pageFooter_ ? pageFooter_->rect.height() : 0;
            const double heightPx = curY_ + footer + px(page_->bottomMargin);
            // The page ends where its content ends (receipts).
            cur_->paperSize.setHeight(std::max(1.0, heightPx / kPxPerMm));
            bottom_ = curY_;
        }
        // bottom_ was lowered by the footer's height in startPage, so the footer ends at the
        // bottom margin.
        if (pageFooter_ && pageFooter_->visible && (pageNo_ > 1 || pageFooter_->printOnFirstPage) &&
            (!last || pageFooter_->printOnLastPage)) {
            placeBand(*pageFooter_, px(page_->leftMargin) + pageFooter_->rect.left(), bottom_);
        }
        cur_ = nullptr;
    }

    bool newPage() {
        endPage(false);
        return startPage(false);
    }

    // Column 0 has no offset; otherwise its columnPositions entry is used if present, else column_
    // times columnWidth. Example: 60 mm wide, column 2 gives 120 mm in pixels.
    double columnOffset() const {
        if (column_ == 0)
            return 0;
        if (static_cast<size_t>(column_) < page_->columnPositions.size())
            return px(page_->columnPositions[column_]);
        return px(page_->columnWidth) * column_;
    }

    // Makes room for a band of height h; false when no more pages may be made.
    bool makeRoom(double h, bool startNewPage) {
        // During setup, on endless pages or without a page, nothing breaks; the answer only says
        // whether a page exists.
        if (inSetup_ || page_->endlessHeight || !cur_)
            return cur_ != nullptr;
        // A forced break happens only after content, so a band asking for a new page on a fresh
        // one leaves no blank page.
        if (startNewPage && placedOnPage_)
            return newPage();
        // Requiring placedOnPage_ lets a band taller than the space go on an empty page rather
        // than opening pages forever; 0.01 absorbs rounding. Example: curY_ 900, h 50, bottom_ 940
        // gives 950 > 940.01, so the band moves to the next column, or to a new page after the
        // last column.
        if (curY_ + h > bottom_ + 0.01 && placedOnPage_) {
            if (column_ + 1 < page_->columns) {
                ++column_;
                curY_ = columnTop_;
                return true;
            }
            return newPage();
        }
        return true;
    }

    void showBand(const Band& band, int chain = 0) {
        if (!band.visible || stopped_)
            return;
        // When makeRoom fails at the page cap, the band and its child are dropped.
        if (!makeRoom(band.rect.height(), band.startNewPage))
            return;
        placeBand(band, px(page_->leftMargin) + columnOffset() + band.rect.left(), curY_);
        curY_ += band.rect.height();
        // Setup bands never mark the page as holding content.
        if (!inSetup_)
            placedOnPage_ = true;
        showChild(band, chain);
    }

    void showChild(const Band& band, int chain) {
        // Follows childName to a Child band on the same page, never to the band itself, at most
        // kMaxChildChain deep, so a cycle ends.
        if (band.childName.isEmpty() || chain >= kMaxChildChain)
            return;
        const Band* child = page_->findBand(band.childName);
        if (child && child != &band && child->type == BandType::Child)
            showBand(*child, chain + 1);
    }

    // ---- data bands
    void runData(const DataNode& node) {
        const Band& band = *node.band;
        if (!band.visible || stopped_)
            return;
        RecordSource* ds = findSource(band.dataSetName);
        // A band without a source repeats rowCount times; with neither it is skipped. A source is
        // rewound each time the band runs, for example once per master record for a detail band.
        // An empty source shows neither header nor footer.
        if (!ds && band.rowCount <= 0)
            return; // no data for this band
        if (ds) {
            ds->first();
            if (ds->eof())
                return;
        }
        if (node.header)
            showBand(*node.header);

        // line_ numbers this band's records from 1 and is restored afterwards, so bands shown
        // later see the earlier Line again.
        const int outerLine = line_;
        const size_t groups = node.groupHeaders.size();
        std::vector<QString> groupValues(groups);
        int column = 0;
        double rowY = 0;
        int records = 0;
        for (;; ++records) {
            if (stopped_ || records >= kMaxRecords)
                break;
            if (ds ? ds->eof() : records >= band.rowCount)
                break;
            line_ = records + 1;
            if (groups > 0)
                changeGroups(node, records == 0, groupValues);
            // Records go side by side. Room is made once per row, each record sits columnWidth
            // plus columnGap further right, and curY_ moves only when a row fills. placeBand is
            // used, so child bands and nested data bands are not shown. Example: 3 columns and 7
            // records give rows of 3, 3 and 1.
            if (band.columns > 1) {
                if (column == 0) {
                    if (!makeRoom(band.rect.height(), band.startNewPage && records == 0))
                        break;
                    rowY = curY_;
                }
                const double x = px(page_->leftMargin) + columnOffset() + band.rect.left() +
                                 column * (band.columnWidth + band.columnGap);
                placeBand(band, x, rowY);
                placedOnPage_ = true;
                if (++column == band.columns) {
                    column = 0;
                    curY_ = rowY + band.rect.height();
                }
            } else {
                showBand(band);
                for (const auto& child : node.children)
                    runData(*child);
            }
            if (ds)
                ds->next();
        }
        // A partly filled last row still takes its height.
        if (column > 0)
            curY_ = rowY + band.rect.height();
        // After the last record, every group closes, inner first.
        for (size_t k = groups; k-- > 0;)
            showGroupFooter(node, k);
        line_ = outerLine;
        if (node.footer)
            showBand(*node.footer);
    }

    // Before a record of a data band with groups: the footers of the groups whose condition
    // has changed, inner first, then their headers, outer first; every header before the first
    // record. `values` holds the conditions of the record before.
    void changeGroups(const DataNode& node, bool firstRecord, std::vector<QString>& values) {
        const size_t groups = node.groupHeaders.size();
        std::vector<QString> now(groups);
        for (size_t i = 0; i < groups; ++i)
            now[i] = conditionText(*node.groupHeaders[i]);
        // changed is the outermost group whose condition text differs, and every group inside it
        // closes and reopens too. Example with groups Country and City: (TR, Ankara) then (TR,
        // Izmir) gives changed 1, so the City footer and then the City header. If Country differs,
        // changed is 0: City footer, Country footer, Country header, City header. No change leaves
        // changed at groups and shows nothing.
        size_t changed = firstRecord ? 0 : groups;
        for (size_t i = 0; !firstRecord && i < groups; ++i) {
            if (now[i] != values[i]) {
                changed = i;
                break;
            }
        }
        if (!firstRecord)
            for (size_t k = groups; k-- > changed;)
                showGroupFooter(node, k);
        for (size_t k = changed; k < groups; ++k)
            showBand(*node.groupHeaders[k]);
        values = std::move(now);
    }

    void showGroupFooter(const DataNode& node, size_t headerIndex) {
        const size_t n = node.groupHeaders.size();
        // Footers are stored inner first, so header k pairs with footer n-1-k; with 2 groups,
        // header 0 pairs with footer 1. A missing footer is skipped.
        const size_t footerIndex = n - 1 - headerIndex;
        if (footerIndex < node.groupFooters.size())
            showBand(*node.groupFooters[footerIndex]);
    }

    QString conditionText(const Band& groupHeader) {
        // An unresolved condition gives empty text, so such a group never changes.
        const auto r = evaluator_.resolve(groupHeader.condition);
        return r ? r->text : QString();
    }

    // ---- objects
    void placeBand(const Band& band, double x, double y) {
        if (!cur_ || stopped_)
            return;
        // Each placed band counts; going past kMaxPlacements stops the pass.
        if (++placements_ > kMaxPlacements) {
            stopped_ = true;
            return;
        }
        // The band gets an item of its own only when it has a fill or frame to draw; its visible
        // views follow at the same origin.
        if (band.fill.color.isValid() || band.frame.sides != 0) {
            PreparedItem item;
            item.band = &band;
            item.origin = QPointF(x, y);
            cur_->items.push_back(std::move(item));
        }
        placeViews(band.views, QPointF(x, y), &band);
    }

    void placeViews(const std::vector<std::unique_ptr<View>>& views, QPointF origin,
                    const Band* band = nullptr) {
        for (const auto& v : views) {
            if (!v->visible)
                continue;
            PreparedItem item;
            item.view = v.get();
            item.band = band;
            item.origin = origin;
            // Texts and images are computed now, from the current record and counters; other view
            // types carry only the view.
            switch (v->type) {
            case ViewType::Memo:
                item.text = memoText(static_cast<const MemoView&>(*v));
                break;
            case ViewType::Barcode:
            case ViewType::Barcode2D:
                item.text = barcodeData(static_cast<const BarcodeView&>(*v));
                break;
            case ViewType::Picture:
                item.image = pictureImage(static_cast<const PictureView&>(*v));
                break;
            default:
                break;
            }
            cur_->items.push_back(std::move(item));
        }
    }

    RecordSource* fieldSource(const View& v) const {
        if (v.dataField.isEmpty())
            return nullptr;
        RecordSource* ds = findSource(v.dataSetName);
        // A view is bound only when its source exists and has the field; otherwise its own text or
        // expression is used.
        return ds && ds->hasField(v.dataField) ? ds : nullptr;
    }

    QString memoText(const MemoView& m) {
        if (RecordSource* ds = fieldSource(m)) {
            // Only the first display format applies to a bound memo.
            const DisplayFormat format = m.formats.empty() ? DisplayFormat{} : m.formats.front();
            return formatValue(ds->value(m.dataField), ds->displayText(m.dataField), format,
                               in_.settings, m.hideZeros);
        }
        // With expressions off the text is literal, with HTML tags stripped when allowHtmlTags is
        // set.
        if (!m.allowExpressions)
            return m.allowHtmlTags ? stripHtmlTags(m.text) : m.text;
        ExpandOptions o;
        o.open = m.openDelimiter;
        o.close = m.closeDelimiter;
        o.formats = &m.formats;
        o.hideZeros = m.hideZeros;
        o.stripHtmlTags = m.allowHtmlTags;
        return expandText(m.text, o, evaluator_);
    }

    QString barcodeData(const BarcodeView& b) {
        if (RecordSource* ds = fieldSource(b)) {
            const QString text = ds->displayText(b.dataField);
            // The display text comes first; when it is empty, the raw value is converted to text.
            return text.isEmpty() ? valueText(ds->value(b.dataField), in_.settings) : text;
        }
        // Unbound: a non-blank expression comes first, then bracketed text expanded with default
        // options, then the literal text.
        if (!b.expression.trimmed().isEmpty()) {
            const auto r = evaluator_.resolve(b.expression);
            return r ? r->text : QString();
        }
        if (b.text.contains(QLatin1Char('[')))
            return expandText(b.text, ExpandOptions{}, evaluator_);
        return b.text;
    }

    QImage pictureImage(const PictureView& p) {
        if (RecordSource* ds = fieldSource(p)) {
            const QVariant v = ds->value(p.dataField);
            // A bound field wins even when its value is not an image; the file link is then not
            // tried.
            if (v.typeId() == QMetaType::QByteArray)
                return imageFromBytes(v.toByteArray());
            if (v.typeId() == QMetaType::QImage)
                return v.value<QImage>();
            return {};
        }
        if (!p.fileLink.isEmpty()) {
            QString path = p.fileLink;
            if (path.contains(QLatin1Char('[')))
                path = expandText(path, ExpandOptions{}, evaluator_);
            // A relative link is resolved against the template file's folder; reading is capped at
            // 64 MiB minus one byte, and a failed read gives an empty image.
            if (QDir::isRelativePath(path))
                path = QFileInfo(t_.fileName).dir().filePath(path);
            if (const os::FileRead r = os::readRegularFile(path, 64 * 1024 * 1024 - 1); r.ok())
                return imageFromBytes(r.bytes);
        }
        return {};
    }

    // Both references must outlive the layout. evaluator_ is declared after in_, so in_.settings
    // is ready when evaluator_ is built with this object as its NameSource.
    const LayoutInput& in_;
    const Template& t_;
    Evaluator evaluator_;

    std::vector<PreparedPage> pages_;
    // The page being filled; nullptr between endPage and startPage, and after the page cap.
    PreparedPage* cur_ = nullptr;
    const Page* page_ = nullptr;
    const Band* title_ = nullptr;
    const Band* summary_ = nullptr;
    const Band* pageHeader_ = nullptr;
    const Band* pageFooter_ = nullptr;
    const Band* columnHeader_ = nullptr;
    const Band* columnFooter_ = nullptr;
    const Band* overlay_ = nullptr;

    // curY_ is the next free y in pixels, bottom_ the lowest y for bands, and columnTop_ the y
    // where further columns start.
    double curY_ = 0;
    double bottom_ = 0;
    double columnTop_ = 0;
    int column_ = 0;
    // pageNo_ runs across all report pages of a pass; totalPages_ stays 0 in the first pass.
    int pageNo_ = 0;
    int totalPages_ = 0;
    int line_ = 0;
    int placements_ = 0;
    bool inSetup_ = false;
    // placedOnPage_ means a band outside setup is on this page; stopped_ means a limit was hit and
    // ends the pass.
    bool placedOnPage_ = false;
    bool stopped_ = false;
};

} // namespace

PreparedReport buildPages(const LayoutInput& input) {
    // Without a template the report is empty.
    if (!input.source)
        return {};
    BandLayout layout(input);
    return layout.run();
}

} // namespace report
