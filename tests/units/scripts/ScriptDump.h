// A script's couples as one text: couple -> source -> "expr>field" cells, in order.
#pragma once

#include "units/scripts/UpdateScript.h"

#include <string>

namespace qs::units::scripts::test {

inline std::string Dump(const TUpdateScript& script)
{
    std::string out;
    for (const auto& c : script.Couples) {
        out += c->DestReport + "(" + c->ReportType + "):";
        for (const auto& s : c->Sources) {
            out += " [" + s->SrcReport;
            for (const TCellCouple& cell : s->Cells) out += " " + cell.SrcExpr + ">" + cell.DestField;
            out += "]";
        }
        out += "\n";
    }
    return out;
}

}  // namespace qs::units::scripts::test
