#include "platform/grid/row_store.h"

#include "platform/db/types.h"

#include <cstring>
#include <limits>

namespace grid {

RowStore::RowStore(int columnCount) : columns_(std::max(columnCount, 0)) {}

RowStore::~RowStore() = default;

RowStore::Kind& RowStore::kindAt(int column, Cell*& cell) {
    const size_t block = static_cast<size_t>(rows_ >> kBlockShift);
    if (block == blocks_.size()) {
        const size_t cells = static_cast<size_t>(columns_) * kBlockRows;
        Block b;
        b.kinds = std::make_unique<Kind[]>(cells); // every cell starts as null
        b.cells = std::make_unique_for_overwrite<Cell[]>(cells);
        // A block's texts take about as much room as the previous block's.
        if (!blocks_.empty())
            b.text.reserve(blocks_.back().text.size() + blocks_.back().text.size() / 8);
        blocks_.push_back(std::move(b));
    }
    Block& b = blocks_[block];
    const size_t i = static_cast<size_t>(column) * kBlockRows + (rows_ & (kBlockRows - 1));
    cell = &b.cells[i];
    return b.kinds[i];
}

void RowStore::null(int column) {
    if (column < 0 || column >= columns_)
        return;
    Cell* cell;
    kindAt(column, cell) = Null;
}

void RowStore::integer(int column, qint64 value) {
    if (column < 0 || column >= columns_)
        return;
    Cell* cell;
    kindAt(column, cell) = Integer;
    cell->integer = value;
}

void RowStore::real(int column, double value) {
    if (column < 0 || column >= columns_)
        return;
    Cell* cell;
    kindAt(column, cell) = Real;
    cell->real = value;
}

void RowStore::text(int column, const char* utf8, int size) {
    if (column < 0 || column >= columns_)
        return;
    Cell* cell;
    Kind& kind = kindAt(column, cell);
    std::vector<char>& buffer = blocks_.back().text;
    const size_t length = static_cast<size_t>(std::max(size, 0));
    if (buffer.size() + length > std::numeric_limits<std::uint32_t>::max())
        throw db::DbError(QStringLiteral("Liste bellekte tutulamayacak kadar büyük."));
    kind = Text;
    cell->text.offset = static_cast<std::uint32_t>(buffer.size());
    cell->text.size = static_cast<std::uint32_t>(length);
    buffer.insert(buffer.end(), utf8, utf8 + length);
}

void RowStore::value(int column, const QVariant& value) {
    if (column < 0 || column >= columns_)
        return;
    Cell* cell;
    kindAt(column, cell) = Other;
    cell->other = others_.size();
    others_.push_back(value);
}

void RowStore::endRow() {
    if (columns_ == 0) {
        ++rows_;
        return;
    }
    // A row whose cells were all null has not made its block yet.
    Cell* cell;
    kindAt(0, cell);
    ++rows_;
}

QVariant RowStore::value(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return {};
    const Block& b = blocks_[static_cast<size_t>(row >> kBlockShift)];
    const size_t i = static_cast<size_t>(column) * kBlockRows + (row & (kBlockRows - 1));
    const Cell& cell = b.cells[i];
    switch (b.kinds[i]) {
    case Null:
        return {};
    case Integer:
        return QVariant(qlonglong(cell.integer));
    case Real:
        return QVariant(cell.real);
    case Text: {
        // An empty text is an empty QString, never a null one.
        const char* base = b.text.empty() ? "" : b.text.data();
        return QVariant(
            QString::fromUtf8(base + cell.text.offset, static_cast<qsizetype>(cell.text.size)));
    }
    case Other:
        return others_[static_cast<size_t>(cell.other)];
    }
    return {};
}

} // namespace grid
