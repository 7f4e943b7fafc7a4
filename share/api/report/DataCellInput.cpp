// What a data cell asks of the formula language and of the window kit: query conditions typed in a query
// mode, the value-range condition, the expression items of its formula and its formatted input box.
#include "share/api/report/DataCell.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/WinkitSeam.h"

namespace qs::api {

void TDataCell::SetQueryText(const std::string& typed)
{
    const std::string text = lib::Trim(typed);
    if (text == QueryText) return;
    if (text.empty()) {
        QueryCompiled.clear();
    } else {
        TReport* r = GetReport();
        if (!r || !MainCell) throw Exception(texts::kInvalidQueryCondition);
        const std::string field = r->IsXxb() ? MainCell->GetName() : MainCell->GetFullName();
        std::string compiled = CompileQueryCondition(*r, field, text, GetTypeChar());
        if (compiled.empty()) throw Exception(texts::kInvalidQueryCondition);
        QueryCompiled = std::move(compiled);
    }
    QueryText = text;
}

// ---------------------------------------------------------------------------------------------------
// Formulas

void TDataCell::RegisterPrevPeriodRefs(const std::string& hz)
{
    TReport* r = GetReport();
    if (!r) return;
    for (const std::string& ref : ExtractPrevPeriodRefs(hz)) r->RegisterPrevPeriodRef(ref);
}

void TDataCell::BuildFormulaItems(const std::string& /*zz*/, const std::string& hz)
{
    lib::DisposeExpItems(ExpItems);
    TReport* r = GetReport();
    if (!r || hz.empty()) return;
    BuildExpItemList(*r, hz, ExpItems);
    RegisterPrevPeriodRefs(hz);
}

std::string TDataCell::GetDataRangeExp() const
{
    return ReplaceAllText(dataRange, "@", MainCell ? MainCell->GetFullName() : std::string());
}

bool TDataCell::CheckDataRange()
{
    if (!HasDataRange()) return true;
    // Compiled without messages; a condition that compiles to nothing (the result is "") holds.
    const std::string result = EvalFormulaText(*GetReport(), GetDataRangeExp());
    return result.empty() || result == "T";
}

// ---------------------------------------------------------------------------------------------------
// Input box

bool TDataCell::UsesBox() const
{
    const int mode = EditMode();
    return !BoxFailed && (IsCodeInput() || EnumInput) && (mode == 1 || mode == 2);
}

IFormatedBox* TDataCell::GetBox()
{
    if (Box || BoxFailed) return Box.get();
    if (const IFormatedBoxClass* boxClass = Seam<IWinkitSeam>().FindFormatedBoxClass(*this))
        Box = boxClass->CreateBox(*this);
    if (!Box) {
        BoxFailed = 1;
        return nullptr;
    }
    Box->SetText(Value);
    return Box.get();
}

void TDataCell::ClearBox()
{
    if (!CellEdit) return;
    Box.reset();
    BoxFailed = 0;
}

}  // namespace qs::api
