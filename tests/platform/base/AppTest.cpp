#include "platform/base/App.h"
#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string>* g_log = nullptr;

struct First {
    ~First() { g_log->push_back("first"); }
};
struct Second {
    explicit Second(int v) : value(v) {}
    ~Second() { g_log->push_back("second"); }
    int value;
};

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

TEST(App, ReplacingASingletonDestroysTheOldOne)
{
    std::vector<std::string> log;
    g_log = &log;
    qs::App app;
    app.Install(std::make_unique<Second>(1));
    app.Install(std::make_unique<Second>(2));
    EXPECT_EQ(log, (std::vector<std::string>{"second"}));
    EXPECT_EQ(app.Get<Second>().value, 2);
    EXPECT_EQ(&app.GetOrCreate<Second>(9), &app.Get<Second>());
    app.Remove<Second>();
    EXPECT_EQ(app.Find<Second>(), nullptr);
}

TEST(App, NestedAppIsCurrentUntilItGoes)
{
    qs::App outer;
    {
        qs::App inner;
        EXPECT_EQ(&qs::App::Instance(), &inner);
    }
    EXPECT_EQ(&qs::App::Instance(), &outer);
}

TEST(App, MissingSingletonAndMissingAppRaise)
{
    EXPECT_FALSE(qs::App::Exists());
    EXPECT_THROW(qs::App::Instance(), qs::Exception);
    qs::App app;
    EXPECT_THROW(app.Get<First>(), qs::Exception);
}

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
