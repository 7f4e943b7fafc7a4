/*
 * Tests the seam lookup built on App. FindSeam<T> returns the implementation installed in the
 * current App, or null; Seam<T>() returns that implementation, or T::Absent() when there is none
 * or no App exists. InstallSeam puts an implementation into the given App, and it stays visible
 * only while that App is the current one.
 */
#include "platform/base/Seam.h"

#include <gtest/gtest.h>

#include <string>

namespace qs {
namespace {

class IGreetingSeam {
public:
    virtual ~IGreetingSeam() = default;
    virtual std::string Greet() = 0;
    // Seam<T>() falls back to this; the function-local static gives the same object on every call,
    // which the address check in the first test relies on.
    static IGreetingSeam& Absent();
};

class TAbsentGreetingSeam : public IGreetingSeam {
public:
    std::string Greet() override { return "absent"; }  // absent: "absent"
};

IGreetingSeam& IGreetingSeam::Absent()
{
    static TAbsentGreetingSeam absent;
    return absent;
}

class Loud : public TAbsentGreetingSeam {
public:
    std::string Greet() override { return "HELLO"; }
};

TEST(Seam, AbsentWithoutAnAppOrAnInstallation)
{
    // No App exists here, yet Seam still answers, using the absent implementation.
    EXPECT_EQ(FindSeam<IGreetingSeam>(), nullptr);
    EXPECT_FALSE(SeamInstalled<IGreetingSeam>());
    EXPECT_EQ(Seam<IGreetingSeam>().Greet(), "absent");
    App app;
    EXPECT_FALSE(SeamInstalled<IGreetingSeam>());
    EXPECT_EQ(&Seam<IGreetingSeam>(), &IGreetingSeam::Absent());
}

TEST(Seam, InstalledImplementationIsFoundUntilItsAppGoes)
{
    {
        App app;
        IGreetingSeam& loud = InstallSeam<IGreetingSeam>(app, std::make_unique<Loud>());
        EXPECT_TRUE(SeamInstalled<IGreetingSeam>());
        EXPECT_EQ(FindSeam<IGreetingSeam>(), &loud);
        EXPECT_EQ(Seam<IGreetingSeam>().Greet(), "HELLO");
        {
            App inner;  // a test's own App sees nothing of the outer one
            EXPECT_EQ(Seam<IGreetingSeam>().Greet(), "absent");
        }
        EXPECT_EQ(Seam<IGreetingSeam>().Greet(), "HELLO");
    }
    // The App holding Loud is gone, so lookups fall back to the absent implementation again.
    EXPECT_EQ(Seam<IGreetingSeam>().Greet(), "absent");
}

}  // namespace
}  // namespace qs
