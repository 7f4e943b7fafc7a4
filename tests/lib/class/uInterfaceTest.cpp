/*
 * Checks the reference-counted interface objects, using a TCounter that logs its initialization
 * and its destruction so each test can see when the object dies. Objects made with Create are
 * freed by their last interface reference. Objects made with CreateManual are held by a manual
 * pointer and freed only through FreeInterfacedObject, which asserts that no reference remains.
 * ObjectOfInterface maps an interface back to its object and gives null for anything else.
 */
#include "lib/class/uInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::lib {
namespace {

class ICounter : public virtual IInterface {
public:
    virtual int Next() = 0;
};

class IOther : public virtual IInterface {};

// Records its life in a log the test owns.
class TCounter : public TMyInterfacedObject, public ICounter {
public:
    TCounter(TCreateKey key, std::vector<std::string>& log) : TMyInterfacedObject(key), m_log(log) {}
    ~TCounter() override { m_log.push_back("destroyed"); }
    int Next() override { return ++m_value; }

protected:
    void Initialize() override
    {
        // Even when the object is made through Create, AutoFree reads false while Initialize runs,
        // as the first test's log shows.
        m_log.push_back(AutoFree() ? "init auto" : "init manual");
        // Taking and dropping a reference here must not free the object.
        TIntfPtr<ICounter> self(this);
    }

private:
    std::vector<std::string>& m_log;
    int m_value = 0;
};

// An interface with stubbed reference counting that belongs to no interfaced object, used for the
// null case of ObjectOfInterface.
class TPlain : public IOther {
public:
    std::int32_t _AddRef() noexcept override { return 1; }
    std::int32_t _Release() noexcept override { return 1; }
};

TEST(Interface, AutoFreeObjectDiesWithItsLastReference)
{
    std::vector<std::string> log;
    {
        // The object starts with one reference, and querying it for ICounter adds a second.
        TIntfPtr<TCounter> object = TMyInterfacedObject::Create<TCounter>(log);
        EXPECT_EQ(object->RefCount(), 1);
        TIntfPtr<ICounter> counter = QueryInterface<ICounter>(object.Get());
        EXPECT_EQ(counter->Next(), 1);
        EXPECT_EQ(object->RefCount(), 2);
        // Dropping the original reference leaves the queried one alive, so only the init entry is
        // logged until the scope ends.
        object.Reset();
        EXPECT_TRUE(log.size() == 1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"init manual", "destroyed"}));
}

TEST(Interface, ManualObjectSurvivesItsReferences)
{
    std::vector<std::string> log;
    auto object = TMyInterfacedObject::CreateManual<TCounter>(log);
    {
        TIntfPtr<ICounter> counter(object.get());
        counter->Next();
    }
    // Manual objects still count references, but reaching zero does not free them.
    EXPECT_EQ(object->RefCount(), 0);
    EXPECT_EQ(object->Next(), 2);  // still alive and usable
    EXPECT_EQ(log, (std::vector<std::string>{"init manual"}));
    FreeInterfacedObject(object);
    // FreeInterfacedObject destroys the object and empties the manual pointer.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(log.back(), "destroyed");
}

TEST(Interface, FreeingAHeldObjectFailsItsAssertion)
{
    std::vector<std::string> log;
    auto object = TMyInterfacedObject::CreateManual<TCounter>(log);
    TIntfPtr<ICounter> held(object.get());
    try {
        FreeInterfacedObject(object);
        FAIL();
    } catch (const EAssertionFailed& e) {
        // The assertion fires before anything is destroyed, so the manual pointer is still set
        // afterwards.
        EXPECT_STREQ(e.what(), "TMyInterfacedObject(obj).refcount=0 (lib\\class\\uInterface)");
    }
    ASSERT_NE(object, nullptr);
    // An owner that goes while a reference remains leaves the object to that reference.
    object.reset();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(held->Next(), 1);
    held.Reset();
    EXPECT_EQ(log.back(), "destroyed");
}

TEST(Interface, ObjectOfInterface)
{
    std::vector<std::string> log;
    auto object = TMyInterfacedObject::Create<TCounter>(log);
    ICounter* counter = object.Get();
    EXPECT_EQ(ObjectOfInterface(counter), object.Get());
    TPlain plain;
    EXPECT_EQ(ObjectOfInterface(&plain), nullptr);
    EXPECT_EQ(ObjectOfInterface(nullptr), nullptr);
    // A counter does not implement IOther, so the query gives an empty pointer.
    EXPECT_FALSE(QueryInterface<IOther>(counter));
    TManualPtr<TCounter> none;
    FreeInterfacedObject(none);  // nothing to free
}

}  // namespace
}  // namespace qs::lib
