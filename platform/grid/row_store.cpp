/*
 * Keeps a cursor's rows in blocks of kBlockRows rows, laid out column after column, with one kind
 * byte and one eight-byte union per cell. Texts go into the block's own byte buffer, and other
 * values go into the store-wide others_ vector, indexed from the cell. The setters mark the
 * current row's cell through cellAt, which starts a block when none is being filled. endRow moves
 * to the next slot and drops fill_ once a block is full. A destroyed store hands its blocks to a
 * process-wide pool guarded by a mutex and capped at kKeptBytes, and takeBlock reuses them.
 */
#include "platform/grid/row_store.h"

#include "platform/db/types.h"

#include <cstring>
#include <limits>
#include <mutex>

namespace grid {

namespace {

// What the freed stores' blocks may hold at most, for the stores after them.
constexpr size_t kKeptBytes = 32u << 20;

} // namespace

// bytes is the sum of blockBytes over blocks; it is changed only under lock, together with the
// vector.
struct RowStore::Pool {
    std::mutex lock;
    std::vector<Block> blocks;
    size_t bytes = 0;
};

RowStore::Pool& RowStore::pool() {
    static Pool p;
    return p;
}

size_t RowStore::keptBytes() {
    Pool& p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    return p.bytes;
}

// A negative column count becomes 0.
RowStore::RowStore(int columnCount) : columns_(std::max(columnCount, 0)) {}

RowStore::~RowStore() {
    keepBlocks(blocks_);
}

// Counts the allocated capacity, not the cells in use: 4 columns give 4096 cells, so 4096 × 9 =
// 36864 bytes plus the text buffer's capacity.
size_t RowStore::blockBytes(const Block& b) {
    return b.capacity * (sizeof(Kind) + sizeof(Cell)) + b.text.capacity();
}

RowStore::Block RowStore::takeBlock() {
    const size_t cells = static_cast<size_t>(columns_) * kBlockRows;
    Block b;
    {
        Pool& p = pool();
        const std::lock_guard<std::mutex> guard(p.lock);
        // Searches from the back, so the most recently kept block comes first; a larger block is
        // taken as it is, leaving capacity above cells.
        for (auto it = p.blocks.rbegin(); it != p.blocks.rend(); ++it)
            if (it->capacity >= cells) {
                b = std::move(*it);
                // std::next(it).base() is the forward iterator to the same element the reverse
                // iterator points at.
                p.blocks.erase(std::next(it).base());
                p.bytes -= blockBytes(b);
                break;
            }
    }
    // The new arrays are left uninitialized: the memset below sets the kinds, and a cell is read
    // only when its kind says it was written.
    if (b.capacity < cells) {
        b.kinds = std::make_unique_for_overwrite<Kind[]>(cells);
        b.cells = std::make_unique_for_overwrite<Cell[]>(cells);
        b.capacity = cells;
    }
    // Only the first cells kinds are cleared; indices beyond columns_ × kBlockRows are never used.
    std::memset(b.kinds.get(), Null, cells); // every cell starts as null
    b.text.clear();
    // A block's texts take about as much room as the previous block's.
    if (!blocks_.empty())
        b.text.reserve(blocks_.back().text.size() + blocks_.back().text.size() / 8);
    return b;
}

// Stops at the first block that would pass the cap; that block and those after it are freed by the
// clear.
void RowStore::keepBlocks(std::vector<Block>& blocks) {
    Pool& p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    for (Block& b : blocks) {
        const size_t bytes = blockBytes(b);
        if (p.bytes + bytes > kKeptBytes)
            break;
        p.bytes += bytes;
        p.blocks.push_back(std::move(b));
    }
    blocks.clear();
}

void RowStore::startBlock() {
    blocks_.push_back(takeBlock());
    // push_back may move earlier blocks, but fill_ is reset here and only the last block is ever
    // filled.
    fill_ = &blocks_.back();
    slot_ = 0;
}

RowStore::Cell* RowStore::cellAt(int column, Kind kind) {
    if (column < 0 || column >= columns_)
        return nullptr;
    if (!fill_)
        startBlock();
    // Column-major: column 2 at slot 5 is 2 × 1024 + 5 = 2053.
    const size_t i = static_cast<size_t>(column) * kBlockRows + slot_;
    fill_->kinds[i] = kind;
    return &fill_->cells[i];
}

void RowStore::null(int column) {
    cellAt(column, Null);
}

void RowStore::integer(int column, qint64 value) {
    if (Cell* cell = cellAt(column, Integer))
        cell->integer = value;
}

void RowStore::real(int column, double value) {
    if (Cell* cell = cellAt(column, Real))
        cell->real = value;
}

void RowStore::text(int column, const char* utf8, int size) {
    const size_t length = static_cast<size_t>(std::max(size, 0));
    // Checked before cellAt because offset and size are 32-bit; with no block being filled, the
    // next block starts with an empty buffer.
    if (fill_ && fill_->text.size() + length > std::numeric_limits<std::uint32_t>::max())
        throw db::DbError(QStringLiteral("Liste bellekte tutulamayacak kadar büyük."));
    Cell* cell = cellAt(column, Text);
    if (!cell)
        return;
    std::vector<char>& buffer = fill_->text;
    cell->text.offset = static_cast<std::uint32_t>(buffer.size());
    cell->text.size = static_cast<std::uint32_t>(length);
    buffer.insert(buffer.end(), utf8, utf8 + length);
}

void RowStore::value(int column, const QVariant& value) {
    if (Cell* cell = cellAt(column, Other)) {
        // others_ is shared by all blocks, so the index is store-wide.
        cell->other = others_.size();
        others_.push_back(value);
    }
}

void RowStore::endRow() {
    ++rows_;
    // With no columns only the count grows: no block is made, and cell rejects every column.
    if (columns_ == 0)
        return;
    if (!fill_) // a row that set no cell: all null
        startBlock();
    // After the 1024th row fill_ is cleared, so the next cell or endRow starts a new block.
    if (++slot_ == kBlockRows)
        fill_ = nullptr;
}

QVariant RowStore::cell(int row, int column) const {
    if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
        return {};
    // row >> kBlockShift picks the block and the low bits pick the slot: row 2500 is block 2, slot
    // 452.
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
    // Reached only for a kind byte outside the enum.
    return {};
}

} // namespace grid
