// The linked objects of data cells: indicators and the objects of the analysis subsystems (floating
// indicators, group definitions, dimensions), and their records in the report stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qs::lib {
class TStream;
}

namespace qs::api {

enum LinkObjKind : std::uint8_t {
    lkZb = 0,              // TZb, an indicator
    lkFloatZb = 2,         // floating indicator
    lkSubNodeFloatZb = 3,  // floating indicator over sub-nodes
    lkSubCodeFloatZb = 4,  // floating indicator over a code group
    lkGroupDefCell = 5,    // group-definition cell of a query list
    lkOLAP = 6,            // dimension of a multidimensional analysis
};

// The data cell owns its linked object, so nothing is left over to free at program end.
class TLinkObj {
public:
    virtual ~TLinkObj() = default;
    std::uint8_t Kind() const { return m_kind; }

    // The object's own stream record after the kind byte (floating indicators have one; the analysis
    // subsystem supplies them).
    virtual void WriteRecord(lib::TStream& stream) const;
    virtual void ReadRecord(lib::TStream& stream);

    // The object's option text, kept in its data cell's property text (group definitions, floating and
    // linked indicators; their classes come from the analysis subsystem). False: the object has none and
    // nothing is written.
    virtual bool SaveOptions(std::string& /*text*/) const { return false; }
    virtual void LoadOptions(const std::string& /*text*/) {}

protected:
    explicit TLinkObj(std::uint8_t kind) : m_kind(kind) {}

private:
    std::uint8_t m_kind;
};

class TZb : public TLinkObj {
public:
    TZb() : TLinkObj(lkZb) {}

    std::string Expression;
    std::string Caption;
    // Working values of the analysis objects; their meaning lies with them.
    double Value = 0;
    std::int32_t IntValue = 0;
    std::uint8_t ValueType = 0;

protected:
    explicit TZb(std::uint8_t kind) : TLinkObj(kind) {}
};

// Stands for a linked object whose stream record is its kind byte alone (a group-definition cell) while
// the module that owns its class is not installed: the kind is all there is to keep, and keeping it
// means that saving the report again does not drop the cell's link.
class TKindOnlyLinkObj : public TLinkObj {
public:
    explicit TKindOnlyLinkObj(std::uint8_t kind) : TLinkObj(kind) {}
};

// Nothing for a missing object; else its kind byte, then for an indicator its expression and for a
// floating indicator its own record.
void WriteLinkObj(const TLinkObj* object, lib::TStream& stream);
// Kind 0 an indicator, 2 to 4 floating indicators, 5 a group-definition cell (a TKindOnlyLinkObj when the
// analysis seam makes none); other kinds no object.
std::unique_ptr<TLinkObj> ReadLinkObj(lib::TStream& stream);

}  // namespace qs::api
