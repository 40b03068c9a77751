// The list's rows read some at a time into the compact store: the same values as the whole
// result, and a cursor beside other calls on its connection.
#include "platform/db/connection.h"
#include "platform/db/stored_proc.h"
#include "platform/grid/row_store.h"
#include "tests/support/program_folder.h"
#include "tests/support/sqlite_fixture.h"

#include <gtest/gtest.h>

namespace {

class RowReading : public ::testing::Test {
  protected:
    void SetUp() override {
        execSql(
            folder.databasePath(),
            {"CREATE TABLE MIXED (ID INTEGER PRIMARY KEY, T VARCHAR(20), N DECIMAL(21,6), "
             "F FLOAT, B BIT, D DATETIME, DD DATE, X BLOB)",
             "INSERT INTO MIXED VALUES (1, 'Çay ğüşiöı İ', 12.5, 1.25, 1, '2024-02-29 13:45:10', "
             "'2024-03-01', x'00ff'), (2, '', 7, NULL, 'true', NULL, NULL, NULL), (3, NULL, "
             "'abc', 3, 0, 'no date', '2024-03-01 10:00:00', 'text')",
             "WITH RECURSIVE N(I) AS (SELECT 4 UNION ALL SELECT I + 1 FROM N WHERE I < 600) "
             "INSERT INTO MIXED SELECT I, printf('Satır %d', I), I / 4.0, CASE WHEN I % 3 = 0 "
             "THEN NULL ELSE I * 1.5 END, I % 2, NULL, NULL, NULL FROM N",
             // EXPR, NOVALUE and LATE have no declared type.
             "INSERT INTO SYS_PROCEDURES VALUES ('SP_MIXED', 'SELECT ID, T, N, F, B, D, DD, "
             "X, ID * 2 AS EXPR, NULL AS NOVALUE, CASE WHEN ID > 1 THEN ''x'' END AS LATE "
             "FROM MIXED ORDER BY ID')"});
        conn.setConnectionString(folder.connectionString());
        whole.setProcedureName("SP_MIXED");
        whole.open();
        ASSERT_EQ(whole.recordCount(), 600);
    }

    // Reads a cursor into a store, a few rows at a time.
    static std::unique_ptr<grid::RowStore> readAll(db::Cursor& cursor, int slice) {
        auto store = std::make_unique<grid::RowStore>(static_cast<int>(cursor.columns().size()));
        while (cursor.fetch(*store, slice)) {
        }
        return store;
    }

    void expectSameAsWhole(const grid::RowStore& store) {
        ASSERT_EQ(store.rowCount(), whole.recordCount());
        ASSERT_EQ(store.columnCount(), whole.fieldCount());
        for (int r = 0; r < store.rowCount(); ++r)
            for (int c = 0; c < store.columnCount(); ++c) {
                const QVariant& expected = whole.valueAt(r, c);
                const QVariant got = store.cell(r, c);
                ASSERT_EQ(got.typeId(), expected.typeId()) << r << "," << c;
                ASSERT_EQ(got, expected) << r << "," << c;
                // An empty text stays empty, not null.
                ASSERT_EQ(got.toString().isNull(), expected.toString().isNull()) << r << "," << c;
            }
    }

    ProgramFolder folder;
    db::Connection conn;
    db::StoredProc whole{&conn};
};

TEST_F(RowReading, CursorGivesTheWholeResultsValues) {
    for (int slice : {1, 7, 256, 100000}) {
        SCOPED_TRACE(slice);
        db::StoredProc sp(&conn);
        sp.setProcedureName("SP_MIXED");
        const std::unique_ptr<db::Cursor> cursor = sp.openCursor();
        const auto store = readAll(*cursor, slice);
        expectSameAsWhole(*store);
        EXPECT_FALSE(cursor->fetch(*store, 10)); // stays at its end
        // Untyped columns take the type of their first value.
        ASSERT_EQ(cursor->columns().size(), whole.result()->columns.size());
        for (size_t c = 0; c < cursor->columns().size(); ++c) {
            EXPECT_EQ(cursor->columns()[c].name, whole.result()->columns[c].name);
            EXPECT_EQ(cursor->columns()[c].type, whole.result()->columns[c].type) << c;
        }
    }
    EXPECT_EQ(whole.result()->columns[9].type, db::DataType::Unknown);
    EXPECT_EQ(whole.result()->columns[10].type, db::DataType::Text);
}

TEST_F(RowReading, AWholeResultReadAsACursorKeepsItsValues) {
    // How the ODBC backends hand their results to the list.
    const std::unique_ptr<db::Cursor> cursor = db::resultCursor(*whole.result());
    expectSameAsWhole(*readAll(*cursor, 100));
}

TEST_F(RowReading, ACursorGoesOnBesideOtherCallsOfItsProcedure) {
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_MIXED");
    const std::unique_ptr<db::Cursor> cursor = sp.openCursor();
    grid::RowStore store(static_cast<int>(cursor->columns().size()));
    ASSERT_TRUE(cursor->fetch(store, 10));

    // The same procedure called and read whole, and a second cursor, meanwhile.
    db::StoredProc other(&conn);
    other.setProcedureName("SP_MIXED;1");
    other.open();
    EXPECT_EQ(other.recordCount(), 600);
    const std::unique_ptr<db::Cursor> second = sp.openCursor();
    EXPECT_EQ(readAll(*second, 50)->rowCount(), 600);

    while (cursor->fetch(store, 100)) {
    }
    expectSameAsWhole(store);
}

TEST_F(RowReading, ACursorWhoseConnectionClosedFailsWithAnError) {
    db::StoredProc sp(&conn);
    sp.setProcedureName("SP_MIXED");
    const std::unique_ptr<db::Cursor> cursor = sp.openCursor();
    grid::RowStore store(static_cast<int>(cursor->columns().size()));
    ASSERT_TRUE(cursor->fetch(store, 10));
    whole.close();
    conn.close();
    EXPECT_THROW(cursor->fetch(store, 10), db::DbError);
    EXPECT_EQ(store.rowCount(), 10);
    // The connection opens again for the next call.
    sp.open();
    EXPECT_EQ(sp.recordCount(), 600);
}

TEST(RowStoreMemory, MemoryLeftByAFreedStoreStartsEmptyForTheNext) {
    {
        grid::RowStore used(3);
        for (int i = 0; i < 3000; ++i) {
            used.integer(0, i);
            used.text(1, "abc", 3);
            used.real(2, 1.5);
            used.endRow();
        }
    }
    grid::RowStore next(2);
    next.endRow(); // a row that set no cell
    next.text(1, "", 0);
    next.endRow();
    for (int c = 0; c < 2; ++c)
        EXPECT_FALSE(next.cell(0, c).isValid()) << c;
    EXPECT_FALSE(next.cell(1, 0).isValid());
    EXPECT_EQ(next.cell(1, 1).typeId(), QMetaType::QString);
    EXPECT_FALSE(next.cell(1, 1).toString().isNull());
    EXPECT_FALSE(next.cell(2, 0).isValid()); // no such row
}

} // namespace
