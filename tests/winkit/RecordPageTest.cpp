// The record page over a real table: filling, scrolling and paging by records, blank rows, deletes that
// close the gap, posts as appends and updates that re-anchor the page, and the pages that cannot work (no
// slots, a record that went away).
#include "winkit/RecordPage.h"

#include "tests/support/MessageOf.h"
#include "tests/support/api/RecordTableFixture.h"
#include "tests/winkit/RecordPageText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qs::winkit {
namespace {

using test::MessageOf;

// Fixture that keeps one page and rebuilds the table under it; the TEST_F bodies either call Page
// or wire the page to the table themselves.
class RecordPage : public test::RecordTableFixture {
protected:
    // A page of that capacity over a new table of that many records; sizing it loads the first page.
    TRpDataview& Page(int records, int capacity)
    {
        // Emptying the page first means a test that calls Page again in a loop starts from no
        // slots, so nothing is loaded against the table that MakeTable replaces; the load happens
        // only when the capacity is set after the dataset.
        page.SetCapacity(0);
        MakeTable(records);
        page.SetDataset(table.get());
        page.SetCapacity(capacity);
        return page;
    }
    // Counts by walking the table from GoTop to Eof, so it leaves the table positioned past its
    // end; tests call it only to check how many records survived.
    int TableCount()
    {
        int n = 0;
        for (table->GoTop(); !table->Eof(); table->Next()) ++n;
        return n;
    }

    // Shared by Page and by the tests that set capacity and dataset in their own order.
    TRpDataview page;
};

// One row of the table-driven test: act runs on a freshly loaded page, its answer is compared with
// result, and after uses the PageCodes form with "-" for a blank row.
struct MoveCase {
    const char* name;
    int records;
    int capacity;
    std::function<int(TRpDataview&)> act;  // what it answers
    int result;
    const char* after;  // the page afterwards
    // Catches a delete that removed the wrong thing or a move that wrote to the table.
    int tableCount;     // records left in the table
};

class RecordPageMoves : public RecordPage, public ::testing::WithParamInterface<MoveCase> {};

// Besides the case's own answer and page text, every case checks that Count stays within Capacity
// and that the table holds the expected number of records.
TEST_P(RecordPageMoves, LeaveThePageAndTheTableAsExpected)
{
    const MoveCase& c = GetParam();
    TRpDataview& p = Page(c.records, c.capacity);
    EXPECT_EQ(c.act(p), c.result);
    EXPECT_EQ(PageCodes(p), c.after);
    EXPECT_LE(p.Count(), p.Capacity());
    EXPECT_EQ(TableCount(), c.tableCount);
}

// Each page starts as the first records in order: with 10 records and capacity 3 it reads "01 02
// 03" before act runs.
const MoveCase kMoveCases[] = {
    {"ShortTableLoadsWhatThereIs", 2, 3, [](TRpDataview& p) { return p.Reload(); }, 2, "01 02", 2},
    {"ShortPageDoesNotScroll", 2, 3, [](TRpDataview& p) { return p.Scroll(1); }, 0, "01 02", 2},
    {"PageDownDropsTheTopRecords", 10, 3,
     [](TRpDataview& p) {
         // Moves the page to 04 05 06, so PageDown fetches three more and returns 3.
         p.FetchForward(3);
         return p.PageDown();
     },
     3, "07 08 09", 10},
    {"PageUpLoadsAboveAtTheTop", 10, 3,
     [](TRpDataview& p) {
         // Moves the page to 07 08 09; PageUp then loads the three records above it.
         p.FetchForward(6);
         return p.PageUp();
     },
     3, "04 05 06", 10},
    {"PageDownNearTheEndFetchesWhatIsLeft", 10, 3,
     [](TRpDataview& p) {
         // The page becomes 06 07 08; PageDown can fetch only 09 and 10, so it answers 2 and keeps
         // 08 so the page stays full.
         p.FetchForward(5);
         return p.PageDown();
     },
     2, "08 09 10", 10},
    {"PageUpAtTheTopFetchesNothing", 10, 3, [](TRpDataview& p) { return p.PageUp(); }, 0, "01 02 03", 10},
    {"LoadLastEndsAtTheLastRecord", 10, 3, [](TRpDataview& p) { return p.LoadLast(); }, 3, "08 09 10", 10},
    {"FillGoesTheOtherWayForTheRest", 10, 3, [](TRpDataview& p) { return p.Fill(false, 2); }, 2, "03 04 05", 10},
    {"GrowingAFullPageFillsFromBelow", 10, 3,
     [](TRpDataview& p) {
         // At the top of the table the two new slots take 04 and 05 from below.
         p.SetCapacity(5);
         return p.Count();
     },
     5, "01 02 03 04 05", 10},
    {"GrowingAFullPageAtTheEndFillsFromAbove", 5, 3,
     [](TRpDataview& p) {
         // The page is 03 04 05 with nothing below, so the two new slots are filled with 01 and 02
         // from above.
         p.LoadLast();
         p.SetCapacity(5);
         return p.Count();
     },
     5, "01 02 03 04 05", 5},
    {"GrowingAPageThatIsNotFullFetchesNothing", 2, 3,
     [](TRpDataview& p) {
         // Only two records exist, so the larger capacity adds empty room and fetches nothing.
         p.SetCapacity(5);
         return p.Capacity();
     },
     5, "01 02", 2},
    {"TheSameCapacityChangesNothing", 10, 3,
     [](TRpDataview& p) {
         // Setting the capacity it already has keeps 04 05 06 rather than reloading from the top.
         p.FetchForward(3);
         p.SetCapacity(3);
         return p.Count();
     },
     3, "04 05 06", 10},
    {"ShrinkingDropsTheLastSlots", 10, 5,
     [](TRpDataview& p) {
         // Shrinking from 5 to 2 keeps the first two rows, and the table is untouched.
         p.SetCapacity(2);
         return p.Count();
     },
     2, "01 02", 10},
    {"AppendBlankOnAFullPageScrollsUpByOne", 10, 3, [](TRpDataview& p) { return p.AppendBlank(); }, 2,
     "02 03 -", 10},
    {"AppendBlankOnAShortPage", 2, 3, [](TRpDataview& p) { return p.AppendBlank(); }, 2, "01 02 -", 2},
    {"InsertBlankPushesTheLastRecordOff", 10, 3, [](TRpDataview& p) { return p.InsertBlank(1); }, 1,
     "01 - 02", 10},
    {"InsertBlankBeforeTheBottomRecordScrollsUp", 10, 3, [](TRpDataview& p) { return p.InsertBlank(2); }, 1,
     "02 - 03", 10},
    {"InsertBlankAfterTheLastRecordAppends", 10, 3, [](TRpDataview& p) { return p.InsertBlank(3); }, 2,
     "02 03 -", 10},
    {"InsertBlankOnAOneRowPageTakesItsPlace", 10, 1, [](TRpDataview& p) { return p.InsertBlank(0); }, 0, "-",
     10},
    {"InsertBlankOnAShortPageKeepsEveryRecord", 2, 3, [](TRpDataview& p) { return p.InsertBlank(0); }, 0,
     "- 01 02", 2},
    {"FetchingWalksOnFromTheLastStoredRecord", 10, 4,
     [](TRpDataview& p) {
         // The blank row is at the bottom after the page scrolled up by one to make room.
         p.AppendBlank();  // 02 03 04 -
         // Scrolling fetches the record after 04, the last stored row, so 05 lands below the blank
         // and 02 leaves the page.
         return p.Scroll(1);
     },
     1, "03 04 - 05", 10},
    {"DeletingTheFirstRowFetchesFromAbove", 10, 3,
     [](TRpDataview& p) {
         p.FetchForward(3);
         // Record 04 is deleted from the table; records exist above the page, so 03 fills the gap
         // at the top.
         p.DeleteRecord(0);
         return p.Count();
     },
     3, "03 05 06", 9},
    {"DeletingTheFirstRowAtTheTopFetchesFromBelow", 10, 3,
     [](TRpDataview& p) {
         // At the top nothing lies above, so 04 is fetched from below instead.
         p.DeleteRecord(0);
         return p.Count();
     },
     3, "02 03 04", 9},
    {"DeletingAnotherRowFetchesFromBelow", 10, 3,
     [](TRpDataview& p) {
         p.FetchForward(3);
         // Deleting 05 closes the gap by moving 06 up and fetching 07 below it.
         p.DeleteRecord(1);
         return p.Count();
     },
     3, "04 06 07", 9},
    {"DeletingAtTheTableEndFetchesFromAbove", 10, 3,
     [](TRpDataview& p) {
         p.LoadLast();
         // The page is 08 09 10 and nothing lies below, so deleting 09 brings in 07 from above.
         p.DeleteRecord(1);
         return p.Count();
     },
     3, "07 08 10", 9},
    {"DeletingOnAShortPageFetchesNothing", 2, 3,
     [](TRpDataview& p) {
         // With only two records the page cannot refill, so it shrinks to one row and the table to
         // one record.
         p.DeleteRecord(0);
         return p.Count();
     },
     1, "02", 1},
    {"DeletingABlankRowTouchesNoRecord", 10, 3,
     [](TRpDataview& p) {
         // The page becomes 02 03 -, and slot 2 is the blank that was never stored.
         p.AppendBlank();
         // Removing the blank deletes nothing from the table, and the freed row is filled with 04
         // from below.
         p.DeleteRecord(2);
         return p.Count();
     },
     3, "02 03 04", 10},
    {"DeletingOutsideTheLoadedRowsDoesNothing", 2, 3,
     [](TRpDataview& p) {
         // Slot 2 is past the two loaded rows, so nothing changes.
         p.DeleteRecord(2);
         return p.Count();
     },
     2, "01 02", 2},
};

// gtest uses each case's name as the test name, so every name must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RecordPageMoves, ::testing::ValuesIn(kMoveCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Without SetCapacity the page has no slots, yet the table is attached and holds three records.
TEST_F(RecordPage, APageWithoutSlotsDoesNothing)
{
    MakeTable(3);
    page.SetDataset(table.get());
    // Without slots nothing is loaded, inserted, posted or deleted.
    EXPECT_EQ(page.Reload(), 0);
    EXPECT_EQ(page.LoadLast(), 0);
    EXPECT_EQ(page.FetchForward(2), 0);
    EXPECT_EQ(page.FetchBackward(2), 0);
    EXPECT_EQ(page.Fill(false, 2), 0);
    EXPECT_EQ(page.PageDown(), 0);
    EXPECT_EQ(page.PageUp(), 0);
    // Calls that answer a slot index report -1 here, while calls that answer a count of records
    // report 0.
    EXPECT_EQ(page.AppendBlank(), -1);
    EXPECT_EQ(page.InsertBlank(0), -1);
    EXPECT_EQ(page.PostRecord(0), -1);
    page.DeleteRecord(0);
    page.ReloadAround(0);
    EXPECT_EQ(page.Count(), 0);
    // GetRecord on an empty page throws instead of returning a blank row.
    EXPECT_EQ(MessageOf([&] { page.GetRecord(0); }), "List index out of bounds (0)");
    EXPECT_EQ(TableCount(), 3);
}

TEST_F(RecordPage, SlotsMadeBeforeTheTableAreFilledByTheFirstReload)
{
    // Slots can exist before any table is attached; they hold nothing until the page is loaded.
    page.SetCapacity(2);
    EXPECT_EQ(page.Capacity(), 2);
    EXPECT_EQ(page.Count(), 0);
    MakeTable(3);
    page.SetDataset(table.get());
    // Refresh loads the existing slots and answers how many were filled: two of the three records.
    EXPECT_EQ(page.Refresh(), 2);
    EXPECT_EQ(PageCodes(page), "01 02");
}

TEST_F(RecordPage, PostingABlankRowWithoutTextsDropsItAndWritesNothing)
{
    Page(2, 3);
    ASSERT_EQ(page.AppendBlank(), 2);
    EXPECT_EQ(page.GetRecord(2).Count(), 2);  // one empty text per field
    // The blank row carries only empty texts, so posting writes no record, answers -1 and removes
    // the row from the page.
    EXPECT_EQ(page.PostRecord(2), -1);
    EXPECT_EQ(PageCodes(page), "01 02");
    EXPECT_EQ(TableRows(), "01/n01 02/n02");
}

TEST_F(RecordPage, PostingANewRecordAppendsItAndRebuildsThePageAroundIt)
{
    Page(5, 3);
    std::string seen;
    // The handler reads the table's current fields, so it sees whatever has been put into the
    // record buffer before the write.
    page.OnBeforePost = [&](TRpDataview&) { seen = table->GetFieldText("CODE") + table->GetFieldText("NAME"); };
    ASSERT_EQ(page.AppendBlank(), 2);  // 02 03 -
    page.GetRecord(2).Strings = {"07", "new"};
    page.GetRecord(2).Changed = true;
    // PostRecord answers the row where the posted record ends up after the page is rebuilt; record
    // 6 stays on row 2 with 04 and 05 above it, so 02 and 03 leave the page.
    const int at = page.PostRecord(2);
    EXPECT_EQ(seen, "07new");  // the texts are in the record before it is written
    ASSERT_GE(at, 0);
    // Five records existed, so the appended record becomes number 6, and its row is no longer
    // marked as changed.
    EXPECT_EQ(page.GetRecord(at).RecNo, 6);
    EXPECT_FALSE(page.GetRecord(at).Changed);
    // In record order the new record comes last; it stays on its row with the records before it above.
    EXPECT_EQ(PageCodes(page), "04 05 07");
    EXPECT_EQ(at, 2);
    EXPECT_EQ(TableRows(), "01/n01 02/n02 03/n03 04/n04 05/n05 07/new");
}

TEST_F(RecordPage, PostingAStoredRecordWritesItInPlace)
{
    Page(10, 3);
    page.FetchForward(3);  // 04 05 06
    // Changed is not set here, yet the post below still writes the new NAME.
    page.GetRecord(1).Strings[1] = "changed";
    EXPECT_EQ(page.PostRecord(1), 1);
    EXPECT_EQ(PageCodes(page), "04 05 06");
    EXPECT_EQ(page.GetRecord(1).RecNo, 5);
    // Reads the stored record directly to check that the write reached the table and not just the
    // page.
    ASSERT_TRUE(table->GotoRecNo(5));
    EXPECT_EQ(table->GetFieldText("NAME"), "changed");
    EXPECT_EQ(TableCount(), 10);
}

TEST_F(RecordPage, APostThatMovesTheRecordInTheIndexReanchorsThePage)
{
    struct Case {
        int slot;
        const char* code;
        const char* after;
        int at;
    };
    // With the CODE tag the page shows 01 02 03. Giving row 2 the code 00 moves it to the front of
    // the index, so the page is rebuilt as 00 01 02 and the record sits at row 0. Giving row 1 the
    // code 09 moves it after 05, so the page ends on it as 04 05 09, at row 2.
    for (const Case& c : {Case{2, "00", "00 01 02", 0}, Case{1, "09", "04 05 09", 2}}) {
        SCOPED_TRACE(c.code);
        // Rebuilding the table each pass keeps the first case's edit out of the second.
        Page(5, 3);
        table->SetTag("CODE");
        // Reloading after SetTag puts the page in CODE order before the edit.
        page.Reload();
        page.GetRecord(c.slot).Strings[0] = c.code;
        EXPECT_EQ(page.PostRecord(c.slot), c.at);
        EXPECT_EQ(PageCodes(page), c.after);
    }
}

TEST_F(RecordPage, AStoredRecordThatIsGoneTakesNoPost)
{
    for (const bool deletedElsewhere : {true, false}) {
        SCOPED_TRACE(deletedElsewhere ? "deleted by another handle" : "beyond the table's end");
        Page(3, 3);
        if (deletedElsewhere) {
            // A second dataset on the same file deletes record 2 while the page still shows it.
            api::TRpDataset other(engine);
            other.OpenFile(table->FileNameOverride);
            ASSERT_TRUE(other.GotoRecNo(2));
            other.LockAndDelete();
            other.Unlock();
        } else {
            // A record number past the three stored records reaches the same failure without
            // touching the file.
            page.GetRecord(1).RecNo = 99;
        }
        page.GetRecord(1).Strings = {"02", "lost"};
        page.GetRecord(1).Changed = true;
        // Leaves the table on record 3, so a post that fell back to the current record would
        // overwrite it.
        ASSERT_TRUE(table->GotoRecNo(3));
        // The post throws instead of writing anywhere.
        EXPECT_EQ(MessageOf([&] { page.PostRecord(1); }), "error:1111");
        // Neither the record that was current nor any other gets the row's texts.
        EXPECT_EQ(TableRows(), deletedElsewhere ? "01/n01 03/n03" : "01/n01 02/n02 03/n03");
        // The row keeps what the user typed.
        EXPECT_EQ(page.GetRecord(1).Strings[1], "lost");
        EXPECT_TRUE(page.GetRecord(1).Changed);
        // It can be neither read again nor deleted from the table.
        EXPECT_FALSE(page.RefreshRecord(page.GetRecord(1)));
        // The gone row's delete must not remove any other record from the table.
        const int before = TableCount();
        page.DeleteRecord(1);
        EXPECT_EQ(TableCount(), before);
        // The row leaves the page, and no record is fetched in its place.
        EXPECT_EQ(PageCodes(page), "01 03");
    }
}

TEST_F(RecordPage, AFailedPostLeavesNothingHalfWritten)
{
    Page(3, 3);
    // A handler that throws stops every post before anything is written.
    page.OnBeforePost = [](TRpDataview&) { throw Exception("refused"); };
    page.GetRecord(0).Strings[1] = "half";
    // The edit to a stored row fails with the handler's message.
    EXPECT_EQ(MessageOf([&] { page.PostRecord(0); }), "refused");
    // The failed post leaves the page usable: appending a blank still scrolls the full page to 02
    // 03 - and answers row 2.
    ASSERT_EQ(page.AppendBlank(), 2);
    page.GetRecord(2).Strings = {"09", "new"};
    EXPECT_EQ(MessageOf([&] { page.PostRecord(2); }), "refused");
    // The next moves write nothing of either.
    EXPECT_EQ(TableRows(), "01/n01 02/n02 03/n03");
}

TEST_F(RecordPage, DeleteEventsSurroundAStoredDeleteOnly)
{
    Page(4, 3);
    std::vector<std::string> events;
    page.OnBeforeDelete = [&](TRpDataview&) {
        events.push_back("before " + table->GetFieldText("CODE"));
        // Moving the table inside the handler must not redirect the delete to record 01.
        table->GoTop();  // a handler that looks elsewhere does not change which record goes
    };
    // By the time this runs the page has already closed the gap.
    page.OnAfterDelete = [&](TRpDataview& p) { events.push_back("after " + PageCodes(p)); };
    page.DeleteRecord(1);
    // The page is 01 03 04; the blank goes in at row 0, pushing 04 off.
    ASSERT_EQ(page.InsertBlank(0), 0);
    // Deleting the unstored blank fires neither event, so only one before/after pair is recorded.
    page.DeleteRecord(0);
    EXPECT_EQ(events, (std::vector<std::string>{"before 02", "after 01 03 04"}));
    EXPECT_EQ(TableRows(), "01/n01 03/n03 04/n04");
}

TEST_F(RecordPage, RefreshRecordReadsTheTableAgain)
{
    Page(3, 3);
    // Marks row 2 as edited, holding text that differs from the table.
    page.GetRecord(2).Strings[1] = "typed";
    page.GetRecord(2).Changed = true;
    // Reading the record again throws away the typed text and clears Changed.
    EXPECT_TRUE(page.RefreshRecord(page.GetRecord(2)));
    EXPECT_EQ(page.GetRecord(2).Strings[1], "n03");
    EXPECT_FALSE(page.GetRecord(2).Changed);
    // Record 3 sits on row 2, and record 4 does not exist, so it is not on the page.
    EXPECT_EQ(page.IndexOfRecNo(3), 2);
    EXPECT_EQ(page.IndexOfRecNo(4), -1);
}

}  // namespace
}  // namespace qs::winkit

namespace qs::winkit {
namespace {

// A range of the tag and a record filter: the page walks only what both let through, forward and back,
// and the table is left in its own order for others afterwards.
TEST_F(RecordPage, ARangeAndAFilterLimitThePageWalks)
{
    // Nine records with a range of 02 to 07 on CODE and a filter that hides 04 leave five records
    // to walk: 02 03 05 06 07.
    Page(9, 3);
    page.SetRange("CODE", "02", "07");
    page.Filter = [this] { return table->GetFieldText("CODE") != "04"; };
    page.Reload();
    EXPECT_EQ(PageCodes(page), "02 03 05");
    // Only 06 and 07 remain after 05, so PageDown keeps 05 to fill the page.
    page.PageDown();
    EXPECT_EQ(PageCodes(page), "05 06 07");
    page.PageUp();
    EXPECT_EQ(PageCodes(page), "02 03 05");
    // Loading the last page also ends at 07 instead of 09, the last record in the table.
    EXPECT_EQ(page.LoadLast(), 3);
    EXPECT_EQ(PageCodes(page), "05 06 07");
    // Outside a walk the table has its own order back, and the tag its whole range.
    table->GoTop();
    EXPECT_EQ(table->GetFieldText("CODE"), "01");
    table->SetTag("CODE");
    // Finding 09 shows that the tag no longer carries the 02 to 07 range.
    EXPECT_TRUE(table->Seek("09"));
    table->GoTop();
    EXPECT_EQ(table->GetFieldText("CODE"), "01");
}

}  // namespace
}  // namespace qs::winkit
