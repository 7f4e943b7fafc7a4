// The records through which the report stream carries linked objects, analysis objects and conditions.
#include "share/api/report/ModelBase.h"

#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/Texts.h"
#include "share/api/report/Report.h"

namespace qs::api {

namespace {

std::unique_ptr<TLinkObj> MakeLinkObj(std::uint8_t kind)
{
    const auto* factory = App::Exists() ? App::Instance().Find<TLinkObjFactory>() : nullptr;
    return factory && factory->make ? factory->make(kind) : nullptr;
}

}  // namespace

void WriteLinkObj(const TLinkObj* object, lib::TStream& stream)
{
    if (!object) return;
    lib::WriteValue<std::uint8_t>(stream, object->Kind());
    switch (object->Kind()) {
    case lkZb: lib::WriteCStr(static_cast<const TZb*>(object)->Expression, stream); break;
    case lkFloatZb:
    case lkSubNodeFloatZb:
    case lkSubCodeFloatZb: object->WriteRecord(stream); break;
    default: break;
    }
}

std::unique_ptr<TLinkObj> ReadLinkObj(lib::TStream& stream)
{
    const auto kind = lib::ReadValue<std::uint8_t>(stream);
    switch (kind) {
    case lkZb: {
        auto zb = std::make_unique<TZb>();
        zb->Expression = lib::ReadCStr(stream);
        return zb;
    }
    case lkFloatZb:
    case lkSubNodeFloatZb:
    case lkSubCodeFloatZb: {
        // The record's length is known only to its class: without it the rest cannot be read.
        auto object = MakeLinkObj(kind);
        if (!object) throw Exception(texts::kFloatZbUnavailable);
        object->ReadRecord(stream);
        return object;
    }
    case lkGroupDefCell: {
        // Its settings come from the cell's option text; the stream holds nothing more.
        auto object = MakeLinkObj(kind);
        if (!object) object = std::make_unique<TKindOnlyLinkObj>(kind);
        return object;
    }
    default: return nullptr;
    }
}

void WriteAnalyseObj(const TReport& report, lib::TStream& stream)
{
    const TanalyseObj* object = report.GetAnalyseObj();
    if (object && (report.Kind == rkQueryList || report.Kind == rkHoriList || report.Kind == rkFloatFormatCal))
        object->SaveToStream(stream);
}

void ReadAnalyseObj(TReport& report, lib::TStream& stream)
{
    // The multidimensional kind keeps no analysis object in the stream: its sheet is built by its dynamic
    // analysis.
    if (report.Kind < rkFormatCal || report.Kind > rkView) return;
    const auto* factory = App::Exists() ? App::Instance().Find<TAnalyseObjFactory>() : nullptr;
    std::unique_ptr<TanalyseObj> object;
    if (factory && factory->make) object = factory->make(report.Kind, report);
    if (!object) {
        switch (report.Kind) {
        case rkFormatCal:
        case rkView:
            // These objects keep nothing in the stream; the base object stands in until their class is here.
            object = TanalyseObj::Make<TanalyseObj>(&report);
            break;
        case rkQueryList:
        case rkHoriList:
        case rkFloatFormatCal: throw Exception(texts::kAnalyseObjUnavailable);
        default: return;
        }
    }
    report.AnalyseObj = std::move(object);
    report.AnalyseObj->LoadFromStream(stream);
}

void WriteExp(const TExp& exp, lib::TStream& stream)
{
    lib::WriteCStr(exp.Zz, stream);
    lib::WriteCStr(exp.Hz, stream);
}

void ReadExp(TExp& exp, lib::TStream& stream)
{
    exp.Zz = lib::ReadCStr(stream);
    exp.Hz = lib::ReadCStr(stream);
}

}  // namespace qs::api
