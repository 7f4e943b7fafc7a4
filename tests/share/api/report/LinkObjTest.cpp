#include "share/api/report/LinkObj.h"

#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/seams/AnalysisSeam.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

// A floating indicator as the analysis module would make it: its record is one 32-bit number.
class FakeFloatZb : public TZb {
public:
    explicit FakeFloatZb(std::uint8_t kind) : TZb(kind) {}
    void WriteRecord(lib::TStream& s) const override { s.WriteBuffer(&payload, 4); }
    void ReadRecord(lib::TStream& s) override { s.ReadBuffer(&payload, 4); }
    std::int32_t payload = 0;
};

TEST(ModelRecords, LinkedObjects)
{
    lib::TMemoryStream stream;
    TZb zb;
    zb.Expression = "SUM(A1:A3)";
    WriteLinkObj(&zb, stream);
    WriteLinkObj(nullptr, stream);  // nothing at all
    EXPECT_EQ(stream.Bytes(), std::string("\0SUM(A1:A3)\0", 12));

    stream.SetPosition(0);
    auto back = ReadLinkObj(stream);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Kind(), lkZb);
    EXPECT_EQ(static_cast<TZb*>(back.get())->Expression, "SUM(A1:A3)");

    for (std::uint8_t kind : {1, 6, 9}) {
        lib::TMemoryStream other(std::string(1, static_cast<char>(kind)));
        EXPECT_EQ(ReadLinkObj(other), nullptr) << int(kind);
        EXPECT_TRUE(other.AtEnd());
    }
    lib::TMemoryStream empty;
    EXPECT_THROW(ReadLinkObj(empty), Exception);  // truncated
}

TEST(ModelRecords, GroupDefinitionCellSurvivesWithoutItsModule)
{
    // Without the analysis module the cell's link is still a group-definition cell, so that a report
    // read and written again keeps the kind byte (and with it the table's grouping fields).
    lib::TMemoryStream stream(std::string("\x05", 1));
    auto object = ReadLinkObj(stream);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Kind(), lkGroupDefCell);
    lib::TMemoryStream out;
    WriteLinkObj(object.get(), out);
    EXPECT_EQ(out.Bytes(), stream.Bytes());
}

TEST(ModelRecords, FloatingIndicatorsNeedTheirModule)
{
    lib::TMemoryStream stream(std::string("\x02\x05\x00\x00\x00", 5));
    EXPECT_THROW(ReadLinkObj(stream), Exception);

    App app;
    class FloatZbMaker : public TAbsentAnalysisSeam {
    public:
        std::unique_ptr<TLinkObj> MakeLinkObj(std::uint8_t kind) override
        {
            if (kind >= 2 && kind <= 4) return std::make_unique<FakeFloatZb>(kind);
            return nullptr;
        }
    };
    InstallSeam<IAnalysisSeam>(app, std::make_unique<FloatZbMaker>());
    stream.SetPosition(0);
    auto object = ReadLinkObj(stream);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Kind(), lkFloatZb);
    EXPECT_EQ(static_cast<FakeFloatZb*>(object.get())->payload, 5);
    lib::TMemoryStream out;
    WriteLinkObj(object.get(), out);
    EXPECT_EQ(out.Bytes(), stream.Bytes());
}

}  // namespace
}  // namespace qs::api
