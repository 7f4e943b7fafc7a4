// A host for calling built-in functions directly: cells are operand texts held in a map, ranges lists of
// operands, and the report and task those of the test's fixture.
#pragma once

#include "formula/Builtins.h"
#include "formula/FuncTable.h"
#include "platform/base/Error.h"
#include "share/api/report/Report.h"

#include <map>
#include <string>
#include <vector>

namespace qs::test {

class TTestBuiltinHost : public formula::IBuiltinHost {
public:
    TTestBuiltinHost(api::TReport& report, api::TTask* task) : m_report(report), m_task(task) {}

    std::map<std::string, std::string> cells;
    std::map<std::string, std::vector<std::string>> ranges;
    api::TDataCell* currentCell = nullptr;
    bool tracing = false;

    std::string CellOperand(const std::string& ref) override
    {
        const auto it = cells.find(ref);
        if (it == cells.end()) throw Exception("no cell " + ref);
        return it->second;
    }
    std::string EarlierPeriodValue(const std::string& ref, bool) override
    {
        throw Exception("no cell " + ref);
    }
    api::TReport& Report() override { return m_report; }
    api::TTask* Task() override { return m_task; }
    api::TDataCell* CurrentCell() override { return currentCell; }
    std::string Evaluate(const std::string&) override { throw Exception("no nested evaluation here"); }
    bool ExpandCellRange(const std::string& range, std::vector<std::string>& operands) override
    {
        const auto it = ranges.find(range);
        if (it == ranges.end()) return false;
        operands = it->second;
        return true;
    }
    bool AuditTracing() override { return tracing; }

    // The function of that name called on the arguments (operand texts in source order).
    std::string Call(const std::string& name, const std::vector<std::string>& args)
    {
        const formula::TFuncinfo* info = formula::GetFuncinfos().GetByName(name);
        if (!info) throw Exception("no function " + name);
        const formula::TBuiltinFn fn = formula::FindBuiltin(static_cast<int>(info->id));
        if (!fn) throw Exception("no implementation of " + name);
        std::string text;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i > 0) text += formula::kItemSeparator;
            text += args[i];
        }
        return fn(*this, text);
    }

private:
    api::TReport& m_report;
    api::TTask* m_task;
};

}  // namespace qs::test
