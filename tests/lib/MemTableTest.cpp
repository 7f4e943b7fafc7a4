/*
 * Tests TMemTable's record layout, typed field access and states, and TMemoGrid's sorted rows
 * keyed by text. Fields are added while the table is inactive. SetActive(true) fixes the layout,
 * after which records can be added but fields cannot. Switching off and on again keeps the fields
 * but drops the records.
 */
#include "lib/MemTable.h"

#include <gtest/gtest.h>

#include "platform/base/Error.h"

namespace qs::lib {
namespace {

// Returns the message of any qs::Exception the action throws, or "no error".
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const qs::Exception& e) {
        return e.what();
    }
    return "no error";
}

TEST(MemTable, LayoutAndTypedAccess)
{
    TMemTable table;
    const int i = table.AddIntField();
    const int f = table.AddFloatField();
    const int s = table.AddStringField(10);
    table.SetActive(true);
    // 22 = 4 for the integer, 8 for the float and 10 for the string, so the string starts at 4 + 8
    // = 12.
    EXPECT_EQ(table.RecordSize(), 22);
    EXPECT_EQ(table.FieldOffset(s), 12);
    const int r = table.AddRecord("Unit1");
    table.SetFloat(r, f, 1.25);
    table.SetString(r, s, "abcdefghijkl");
    // A string longer than its 10 bytes is cut, and trailing blanks are not returned on read.
    EXPECT_EQ(table.GetString(r, s), "abcdefghij");
    table.SetString(r, s, "ab  ");
    EXPECT_EQ(table.GetString(r, s), "ab");
    table.SetString(r, s, "一二三四五六");  // ten GBK bytes hold five characters
    EXPECT_EQ(table.GetString(r, s), "一二三四五");
    const std::int32_t value = -7;
    table.WriteField(i, table.RecordBuffer(r), &value);
    std::int32_t back = 0;
    table.ReadField(i, table.RecordBuffer(r), &back);
    EXPECT_EQ(back, -7);
    EXPECT_EQ(table.GetFloat(r, f), 1.25);
    // The typed getters check the field's type and throw on a mismatch.
    EXPECT_EQ(ErrorOf([&] { table.GetFloat(r, s); }), "field type do not match!");
    // Keys are matched without regard to case.
    EXPECT_EQ(table.IndexOfKey("UNIT1"), 0);
    EXPECT_EQ(table.IndexOfKey("x"), -1);
}

TEST(MemTable, States)
{
    TMemTable table;
    table.AddIntField();
    EXPECT_EQ(ErrorOf([&] { table.AddRecord("k"); }), "can not perform this operation at this state!");
    table.SetActive(true);
    EXPECT_EQ(ErrorOf([&] { table.AddIntField(); }), "can not perform this operation at this state!");
    table.AddRecord("k");
    table.SetActive(false);
    // Reactivating keeps the field but not the record added before.
    table.SetActive(true);
    EXPECT_EQ(table.FieldCount(), 1);
    EXPECT_EQ(table.RecordCount(), 0);
    TMemTable copy;
    // CopyStructure carries over the field definitions.
    copy.CopyStructure(table);
    EXPECT_EQ(copy.FieldType(0), TMemTable::ftInteger);
}

TEST(MemoGrid, SortedGridKeepsOneRowPerKey)
{
    TMemoGrid grid;
    grid.SetSorted(true);
    const int first = grid.AddRow("b");
    grid.GetRow(first).Cells.push_back("x");
    grid.SetRowMark(first, 1);
    grid.AddRow("A");
    const int again = grid.AddRow("B");
    // In a sorted grid, "B" matches the existing "b" regardless of case and returns its row, now
    // index 1 behind "A". That row comes back with no cells and mark 0.
    EXPECT_EQ(again, 1);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.GetRow(again).CellCount(), 0);
    EXPECT_EQ(grid.GetRowMark(again), 0);
    EXPECT_EQ(grid.GetKey(0), "A");
    int index;
    EXPECT_TRUE(grid.Find("a", index));
    // Once row 0, "A", is deleted, "a" is no longer found.
    grid.DeleteRow(0);
    EXPECT_FALSE(grid.Find("a", index));
}

}  // namespace
}  // namespace qs::lib
