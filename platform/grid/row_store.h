#pragma once
#include "platform/db/cursor.h"

#include <QVariant>
#include <cstdint>
#include <memory>
#include <vector>

namespace grid {

// The rows of a result, kept compactly: blocks of rows holding, per column, a kind byte and
// eight bytes of value for each row; texts stay as the database's UTF-8 bytes and become a
// QString only when a cell is read. Other values (Boolean, dates, bytes) are kept as they
// came. Filled as a cursor's sink, one row after the other. The blocks of a store that is
// freed serve the next stores, so that a list opened again does not take fresh memory from the
// system (which is slow to hand out) and freeing its rows is quick.
class RowStore final : public db::RowSink {
  public:
    explicit RowStore(int columnCount);
    ~RowStore() override;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Memory that freed stores left for the next ones.
    static size_t keptBytes();

    int columnCount() const { return columns_; }
    int rowCount() const { return rows_; }
    // The cell as the result held it: null, qlonglong, double, QString or the value itself.
    QVariant cell(int row, int column) const;

    void null(int column) override;
    void integer(int column, qint64 value) override;
    void real(int column, double value) override;
    void text(int column, const char* utf8, int size) override;
    void value(int column, const QVariant& value) override;
    void endRow() override;

  private:
    static constexpr int kBlockShift = 10;
    static constexpr int kBlockRows = 1 << kBlockShift;

    enum Kind : std::uint8_t { Null = 0, Integer, Real, Text, Other };
    union Cell {
        qint64 integer;
        double real;
        struct {
            std::uint32_t offset;
            std::uint32_t size;
        } text;              // bytes in the block's text buffer
        std::uint64_t other; // index into others_
    };
    // kBlockRows rows; a column's cells lie together.
    struct Block {
        std::unique_ptr<Kind[]> kinds;
        std::unique_ptr<Cell[]> cells;
        size_t capacity = 0; // cells
        std::vector<char> text;
    };

    // The cell of the row being filled, marked with its kind; nullptr for no such column.
    Cell* cellAt(int column, Kind kind);
    void startBlock();
    // A block for the next rows: one that a closed store left, or a new one.
    Block takeBlock();
    // Keeps a closed store's blocks for the stores after it, up to a limit.
    static void keepBlocks(std::vector<Block>& blocks);
    static size_t blockBytes(const Block& b);
    struct Pool;
    static Pool& pool();

    int columns_;
    int rows_ = 0;
    std::vector<Block> blocks_;
    Block* fill_ = nullptr; // the block of the row being filled
    size_t slot_ = 0;       // that row's place in it
    std::vector<QVariant> others_;
};

} // namespace grid
