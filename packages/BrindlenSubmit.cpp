/*
 * Writes the server data package when the file name ends with .JMZ in any letter case and hands
 * every other name to the inherited writer. The version 3.0 writer is wired to this object: a unit
 * callback gates and rewrites unit fields, a head callback adds the extra option, and a report
 * filter drops audit-note reports. The head's majorVersion carries the task's structure hash.
 */
#include "packages/BrindlenSubmit.h"

#include "lib/OptionText.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>

namespace qs::packages {

std::string TMyTRpMakeDataPackage::GetHeadValues()
{
    std::string text = TRpMakeDataPackage::GetHeadValues();
    // The option is written after the base head values are built, into the same text.
    lib::WriteOption(text, "majorVersion", Task->CalcStructureHash());
    return text;
}

bool TBrindlenSubmit::MakePackage(const lib::TIntList& units, lib::TIntfPtr<lib::IProgress> progress,
                                  const std::string& fileName)
{
    if (!enc::AsciiUpper(fileName).ends_with(".JMZ"))
        return TDefaultCustomSubmit::MakePackage(units, std::move(progress), fileName);
    m_progress = std::move(progress);
    // The range counts one step per unit.
    if (m_progress) m_progress->SetRange(0, units.Count(), 1, 0);
    TMyTRpMakeDataPackage writer;
    writer.OnCellValue = m_valueFilter;
    writer.OnHead = [this](std::string& extra) { extra = m_extraOption; };
    writer.Progress = m_progress;
    writer.Task = m_task;
    writer.Compress = true;
    writer.Iterator = lib::TMyInterfacedObject::Create<TBookmarkIterator>(units, m_task);
    writer.UnitCount = units.Count();
    writer.OnUnit = [this](std::string& id, std::string& name, std::string& bbq, std::string& btype,
                           std::string& upid, bool& skip) { UnitStep(id, name, bbq, btype, upid, skip); };
    writer.OnReportFilter = [](api::IRpReport& report, bool& skip) {
        // Reports with the isAuditNote option are left out of the package.
        skip = report.GetBoolOption("isAuditNote");
    };
    writer.UseDisplayValues = m_task->IsAdjustMode();
    writer.SaveToFile(fileName);
    return true;
}

void TBrindlenSubmit::UnitStep(std::string& id, std::string& name, std::string& bbq, std::string& btype,
                               std::string& upid, bool& skip)
{
    skip = !PassesGate(id, name, btype, m_xxb ? m_xxb->GetUnitFlags() : std::string());
    // The scope is adjusted for every unit, skipped ones included, before the early return.
    AdjustScope(btype, upid);
    if (skip) return;
    // An all-dash period such as "------" becomes "000000"; every dash in the string is replaced,
    // not only the leading ones.
    if (bbq.starts_with("------")) std::replace(bbq.begin(), bbq.end(), '-', '0');
    if (btype == "9" && (m_scope == kUpLocalNode || (m_scope == kUpLocalAndDirectSubNode && id != m_regId)))
        btype = "0";
    Message(id + " " + name);
}

}  // namespace qs::packages
