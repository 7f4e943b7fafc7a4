/*
 * Tests qs::App, which owns singletons keyed by their type and is reached through App::Instance()
 * while it lives. Install adds or replaces a singleton, Get and Find look one up (Get throws when
 * it is missing, Find gives null), GetOrCreate keeps any existing one, and Remove destroys one at
 * once. When an App goes, its singletons are destroyed in reverse order of installation, and the
 * App built before it becomes current again. The last test checks that qs::Exception keeps its
 * text and that Abort throws an EAbort with empty text.
 */
#include "platform/base/App.h"
#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The destructors below write here, so each test points it at its own local vector before any
// First, Second or Watcher is destroyed.
std::vector<std::string>* g_log = nullptr;

struct First {
    ~First() { g_log->push_back("first"); }
};
struct Second {
    explicit Second(int v) : value(v) {}
    ~Second() { g_log->push_back("second"); }
    int value;
};

// First is installed before Second, so the App's destructor must destroy Second first and the log
// reads "second", "first".
TEST(App, DestroysSingletonsInReverseOrderOfInstallation)
{
    std::vector<std::string> log;
    g_log = &log;
    {
        qs::App app;
        app.Install(std::make_unique<First>());
        app.Install(std::make_unique<Second>(7));
        EXPECT_EQ(app.Get<Second>().value, 7);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
}

// Installing a second Second destroys the old one at once, before the App ends, so the log already
// holds one "second".
TEST(App, ReplacingASingletonDestroysTheOldOne)
{
    std::vector<std::string> log;
    g_log = &log;
    qs::App app;
    app.Install(std::make_unique<Second>(1));
    app.Install(std::make_unique<Second>(2));
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    EXPECT_EQ(app.Get<Second>().value, 2);
    // GetOrCreate returns the installed instance and ignores its argument 9; it builds one only
    // when none is installed.
    EXPECT_EQ(&app.GetOrCreate<Second>(9), &app.Get<Second>());
    // Remove destroys the singleton now, so Find returns null right after.
    app.Remove<Second>();
    EXPECT_EQ(app.Find<Second>(), nullptr);
}

// Instance returns the most recently built App that is still alive; once inner is destroyed, outer
// is current again.
TEST(App, NestedAppIsCurrentUntilItGoes)
{
    qs::App outer;
    {
        qs::App inner;
        EXPECT_EQ(&qs::App::Instance(), &inner);
    }
    EXPECT_EQ(&qs::App::Instance(), &outer);
}

// A singleton that, while it goes, looks for itself and for one installed before it.
struct Watcher {
    // Runs while the App is being torn down, so Instance() still has to return that App here.
    ~Watcher()
    {
        qs::App& app = qs::App::Instance();
        g_log->push_back(app.Find<Watcher>() ? "watcher seen" : "watcher gone");
        g_log->push_back(app.Find<First>() ? "first seen" : "first gone");
    }
};

TEST(App, FindSeesExactlyWhatThisAppHoldsNow)
{
    std::vector<std::string> log;
    g_log = &log;
    {
        qs::App app;
        app.Install(std::make_unique<First>());
        app.Install(std::make_unique<Watcher>());
        EXPECT_EQ(app.Find<Second>(), nullptr);
        {
            // Another App holds its own singletons; the outer one's are not found through it.
            qs::App inner;
            // A fresh App starts empty even while another App holds a First.
            EXPECT_EQ(inner.Find<First>(), nullptr);
            inner.Install(std::make_unique<Second>(3));
            EXPECT_EQ(inner.Get<Second>().value, 3);
            EXPECT_EQ(app.Find<Second>(), nullptr);
        }
        EXPECT_NE(app.Find<First>(), nullptr);
        // First is destroyed here, and the clear below drops its "first" entry, so the log
        // afterwards holds only what the Watcher's destructor writes.
        app.Remove<First>();
        EXPECT_EQ(app.Find<First>(), nullptr);
        log.clear();
    }
    // Removed before the watcher went, and the watcher no longer finds itself while it goes.
    EXPECT_EQ(log, (std::vector<std::string>{"watcher gone", "first gone"}));
    // A new App (perhaps at the same address) starts empty.
    qs::App again;
    EXPECT_EQ(again.Find<Watcher>(), nullptr);
    EXPECT_EQ(again.Find<First>(), nullptr);
}

// No App is alive at this point, so Exists is false and Instance throws; with an App, Get of a
// type never installed throws as well.
TEST(App, MissingSingletonAndMissingAppRaise)
{
    EXPECT_FALSE(qs::App::Exists());
    EXPECT_THROW(qs::App::Instance(), qs::Exception);
    qs::App app;
    EXPECT_THROW(app.Get<First>(), qs::Exception);
}

// what() must return the text unchanged, while Abort throws an EAbort whose what() is empty.
TEST(Errors, ExceptionKeepsTextExactlyAndAbortIsSilent)
{
    try {
        throw qs::Exception("d4go failed!");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "d4go failed!");
    }
    EXPECT_THROW(qs::Abort(), qs::EAbort);
    EXPECT_STREQ(qs::EAbort().what(), "");
}

}  // namespace
