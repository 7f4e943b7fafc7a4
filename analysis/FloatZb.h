// Floating indicators: a data cell of a floating analysis sheet that stands for a list of items (a code and
// a caption each) which the sheet unfolds into lines when it is refreshed. The items come from the unit
// records of the sheet's filter (one per distinct value of the float basis), from the sub-units of a unit,
// or from the codes of a code group. Each class keeps its formulas in the report stream and its sort
// settings in the cell's property text ("Floatzb").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "lib/Records.h"
#include "share/api/report/LinkObj.h"

namespace qs::api {
class TReport;
}  // namespace qs::api

namespace qs::analysis {

struct TFloatzbItem {
    std::string Code;
    std::string Caption;
};

// Items in insertion order without repeated codes: the first item of a code gives its caption.
class TFloatzbItems {
public:
    // False (nothing added) when the code is there already.
    bool Add(const std::string& code, const std::string& caption);
    bool Has(const std::string& code) const { return m_codes.count(code) != 0; }
    void Clear();
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const TFloatzbItem& operator[](std::size_t i) const { return m_items[i]; }
    const std::vector<TFloatzbItem>& Items() const { return m_items; }

private:
    std::vector<TFloatzbItem> m_items;
    std::unordered_set<std::string> m_codes;
};

// Kind 2: one item per distinct value of the float basis over the units of the sheet's filter.
class TFloatZb : public api::TLinkObj {
public:
    TFloatZb() : TLinkObj(api::lkFloatZb) {}

    // Compiles the formulas against the report of the indicator's cell (captions "浮动依据", "显示指标",
    // "过滤条件"); a "LEFTID(n)" basis is not compiled.
    virtual void Compile(api::TReport& report);
    // Compiles, then builds the items anew through the item factory for the cell's report.
    void Refresh(api::TReport& report);
    int ItemCount() const { return static_cast<int>(Items.size()); }
    bool GetItem(int index, TFloatzbItem& item) const;

    // The record after the kind byte: the three formulas (source and compiled each) and the reserved text,
    // all NUL-terminated; the subclasses append theirs.
    void WriteRecord(lib::TStream& stream) const override;
    void ReadRecord(lib::TStream& stream) override;
    // The line-break property text ("needSort", "sort.key", "sort.descending" and the subclasses' keys).
    bool SaveOptions(std::string& text) const override;
    void LoadOptions(const std::string& text) override;

    // Whether the basis is "LEFTID(" n ")"; sets IsLeftId and LeftIdLen (0 when n is no number).
    bool IsLeftIdBasis();

    TFloatzbItems Items;
    lib::TExp FloatBasis;  // 浮动依据; for kind 4 the parent code (父节点)
    lib::TExp DisplayZb;   // 显示指标
    lib::TExp FilterCond;  // 过滤条件
    std::string Reserved;
    bool needSort = false;
    std::int32_t SortKey = 0;
    bool SortDescending = false;
    bool IsLeftId = false;
    std::int32_t LeftIdLen = 0;

protected:
    explicit TFloatZb(std::uint8_t kind) : TLinkObj(kind) {}
};

// Kind 3: the sub-units of a unit (the parent node; blank: the task's own unit).
class TSubNodeFloatZb : public TFloatZb {
public:
    TSubNodeFloatZb() : TFloatZb(api::lkSubNodeFloatZb) {}

    void Compile(api::TReport& report) override;
    void WriteRecord(lib::TStream& stream) const override;
    void ReadRecord(lib::TStream& stream) override;
    bool SaveOptions(std::string& text) const override;
    void LoadOptions(const std::string& text) override;

    lib::TExp ParentNode;  // 父节点
};

// Kind 4: the codes of a code group below the parent code of FloatBasis.
class TSubCodeFloatZb : public TFloatZb {
public:
    TSubCodeFloatZb() : TFloatZb(api::lkSubCodeFloatZb) {}

    // The parent code formula; a filter's "%code%" (any case) becomes "CODE" in double quotes.
    void Compile(api::TReport& report) override;
    void WriteRecord(lib::TStream& stream) const override;
    void ReadRecord(lib::TStream& stream) override;
    bool SaveOptions(std::string& text) const override;
    void LoadOptions(const std::string& text) override;

    std::string CodeGroup;
    std::uint8_t CodeFormat = 0;
};

// The floating indicator object of a link kind (2 to 4), nullptr for other kinds.
std::unique_ptr<TFloatZb> MakeFloatZb(std::uint8_t kind);
// The cell's floating indicator, nullptr when it has none.
TFloatZb* FloatZbOf(const api::TLinkObj* link);

// A code group item's caption by style: 0 the code, 1 the name, 2 code + " " + name, 3 name + " " + code,
// 4 code + "(" + name + ")", any other name + "(" + code + ")".
std::string CodeItemCaption(const std::string& code, const std::string& name, int style);

// Builds the item list of one floating indicator of a sheet, by its kind.
class TFloatzbItemFactory {
public:
    TFloatzbItemFactory(api::TReport& sheet, TFloatZb& indicator);

    // Compiles the indicator's formulas against the task's information report; one that does not compile
    // stops the run silently after the compiler's message.
    void Prepare();
    void BuildItems();

    TFloatzbItems Items;

private:
    void BuildUnitItems();
    void BuildSubUnitItems();
    void BuildCodeItems();
    // Steps shared by unit records: the LEFTID unit, the filter, the item.
    void TakeRecord(api::TReport& info);
    bool FindLeftIdUnit(const std::string& prefix, std::string& name);

    api::TReport& m_sheet;
    TFloatZb& m_zb;
    std::string m_basis, m_display, m_filter;
};

}  // namespace qs::analysis
