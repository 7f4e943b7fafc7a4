/*
 * Tests for TIntList and the object recycle. They cover how a sorted list treats a repeated value
 * under each Duplicates rule, the steps by which Capacity grows, and the error texts for a bad
 * index, capacity or count. They also cover how often OnChange fires, sorting and cloning. The
 * last test checks that objects made through TAutoFreeObject::Create and not freed by hand are
 * destroyed when the qs::App goes out of scope.
 */
#include "lib/IntList.h"

#include <gtest/gtest.h>

#include "platform/base/App.h"

namespace qs::lib {
namespace {

// Runs the action and returns the text of any EListError it throws, or "no error". Other
// exceptions pass through, so a test fails on them instead of comparing text.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EListError& e) {
        return e.what();
    }
    return "no error";
}

TEST(IntList, SortedDuplicatesRules)
{
    TIntList ignore;
    ignore.SetSorted(true);
    EXPECT_EQ(ignore.Add(5), 0);
    ignore.Add(3);
    // Under the default rule a repeated value is not stored again, and Add returns the index of
    // the one already there: 3 sorts before 5, so 5 sits at 1.
    EXPECT_EQ(ignore.Add(5), 1);
    EXPECT_EQ(ignore.Count(), 2);

    TIntList error;
    error.SetSorted(true);
    error.Duplicates = TIntList::dupError;
    error.Add(5);
    EXPECT_EQ(ErrorOf([&] { error.Add(5); }), "list does not allow duplicates");
    // The rejected Add leaves the list as it was.
    EXPECT_EQ(error.Count(), 1);

    TIntList accept;
    accept.SetSorted(true);
    accept.Duplicates = TIntList::dupAccept;
    for (int v : {5, 1, 5, 9, 5}) accept.Add(v);
    EXPECT_EQ(IntListToStr(accept, ","), "1,5,5,5,9,");
    std::int32_t index;
    EXPECT_TRUE(accept.Find(5, index));
    EXPECT_EQ(index, 1);  // the first of the equal values
    EXPECT_FALSE(accept.Find(6, index));
    // When the value is missing, index is where it would be inserted: after 1,5,5,5 and before 9,
    // so 4.
    EXPECT_EQ(index, 4);
}

TEST(IntList, CapacityGrowsInSteps)
{
    TIntList list;
    std::vector<std::int32_t> capacities;
    for (int i = 1; i <= 100; ++i) {
        list.Add(i);
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    // Each distinct Capacity seen while adding 1 to 100: steps of 4 up to 12, then 16, then 19 and
    // 23.
    EXPECT_EQ(capacities, (std::vector<std::int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(IntList, BoundsErrorsNameTheValue)
{
    TIntList list;
    list.Add(1);
    EXPECT_EQ(ErrorOf([&] { list.Get(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(ErrorOf([&] { list.Get(1); }), "List index out of bounds (1)");
    EXPECT_EQ(ErrorOf([&] { list.SetCapacity(0); }), "List capacity out of bounds (0)");
    EXPECT_EQ(ErrorOf([&] { list.SetCount(-1); }), "List count out of bounds (-1)");
    // None of the failed calls changed the count.
    EXPECT_EQ(list.Count(), 1);
}

TEST(IntList, CountSortAndChanges)
{
    TIntList list;
    int changes = 0;
    list.OnChange = [&](TIntList&) { ++changes; };
    list.SetCount(3);
    EXPECT_EQ(IntListToStr(list, ","), "0,0,0,");
    list.Put(0, 2147483647);
    list.Put(2, -2147483647 - 1);
    EXPECT_EQ(changes, 4);  // a put reports the value going out and coming in
    list.Sort();
    EXPECT_EQ(list.Get(0), -2147483647 - 1);
    list.SetCount(1);
    // Shrinking the count from 3 to 1 brings the total to 6.
    EXPECT_EQ(changes, 6);
    // With one item left, no comparer can reorder anything; what follows checks the clone's text
    // and that it is not marked sorted.
    list.CustomSort([](const TIntList&, std::int32_t a, std::int32_t b) { return b - a; });
    auto copy = CloneIntList(list);
    EXPECT_EQ(IntListToStr(*copy, ";"), "-2147483648;");
    EXPECT_FALSE(copy->Sorted());
    list.Clear();
    // Clear drops the storage as well as the items.
    EXPECT_EQ(list.Capacity(), 0);
}

// Counts live instances through the shared integer, so the test can see when the recycle destroys
// them.
class TTracked : public TAutoFreeObject {
public:
    explicit TTracked(int& alive) : m_alive(alive) { ++m_alive; }
    ~TTracked() override { --m_alive; }

private:
    int& m_alive;
};

TEST(ObjectRecycle, LeftoversAreFreedWithTheApp)
{
    int alive = 0;
    {
        qs::App app;
        TAutoFreeObject::Create<TTracked>(alive);
        auto* freedEarly = TAutoFreeObject::Create<TTracked>(alive);
        EXPECT_EQ(GetObjectRecycle().Count(), 2);
        // Freeing by hand takes the object off the recycle list and destroys it at once.
        GetObjectRecycle().Free(freedEarly);
        EXPECT_EQ(GetObjectRecycle().Count(), 1);
        EXPECT_EQ(alive, 1);
    }
    // The object that was not freed by hand was destroyed together with app.
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace qs::lib
