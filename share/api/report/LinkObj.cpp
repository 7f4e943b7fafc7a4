// The records through which the report stream carries linked objects.
#include "share/api/report/LinkObj.h"

#include "lib/StreamRecords.h"
#include "lib/StreamUtil.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/seams/AnalysisSeam.h"

namespace qs::api {

void TLinkObj::WriteRecord(lib::TStream& /*stream*/) const {}
void TLinkObj::ReadRecord(lib::TStream& /*stream*/) {}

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
        auto object = Seam<IAnalysisSeam>().MakeLinkObj(kind);
        if (!object) throw Exception(texts::kFloatZbUnavailable);
        object->ReadRecord(stream);
        return object;
    }
    case lkGroupDefCell: {
        // Its settings come from the cell's option text; the stream holds nothing more.
        auto object = Seam<IAnalysisSeam>().MakeLinkObj(kind);
        if (!object) object = std::make_unique<TKindOnlyLinkObj>(kind);
        return object;
    }
    default: return nullptr;
    }
}

}  // namespace qs::api
