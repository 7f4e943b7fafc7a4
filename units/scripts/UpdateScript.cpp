#include "units/scripts/UpdateScript.h"

#include "units/scripts/Texts.h"

#include "lib/Escape.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/StagedFile.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "lib/StreamUtil.h"
#include "lib/TextLoader.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskLoading.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

namespace qs::units::scripts {

namespace {

constexpr std::array<const char*, 7> kStandardFields{"USERID", "USERNAME", "BTYPE", "ISHJ",
                                                     "SHTAG",  "UPID",     "OPTION"};

int ToInt(const std::string& text)
{
    const std::string t = lib::Trim(text);
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(t, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (t.empty() || used != t.size()) throw Exception("'" + text + "' is not a valid integer value");
    return value;
}

// The written cell couple: expression, ">" and field, quoted when it holds "," or a double quote.
std::string CellText(const TCellCouple& cell)
{
    const std::string text = cell.SrcExpr + ">" + cell.DestField;
    if (text.find_first_of(",\"") == std::string::npos) return text;
    return lib::QuoteStrWith(text, '"');
}

std::string TaskLine(const std::string& guid, const std::string& major, const std::string& caption,
                     const std::string& path)
{
    std::string line;
    lib::WriteListOption(line, "guid", guid);
    lib::WriteListOption(line, "majorVersion", major);
    lib::WriteListOption(line, "caption", caption);
    lib::WriteListOption(line, "path", path);
    return line;
}

void ReadTaskLine(const std::string& line, std::string& guid, std::string& major, std::string& caption)
{
    guid = lib::ReadListOption(line, "guid");
    major = lib::ReadListOption(line, "majorVersion");
    caption = lib::ReadListOption(line, "caption");
}

void FillPaths(TUpdateScriptHeader& header)
{
    header.SrcPath = RegisteredTaskFolder(header.SrcGuid, header.SrcMajorVersion);
    header.DstPath = RegisteredTaskFolder(header.DstGuid, header.DstMajorVersion);
}

void ReadFirstFormHeader(lib::TStream& stream, TUpdateScriptHeader& header)
{
    ReadTaskLine(lib::ReadStreamLine(stream), header.SrcGuid, header.SrcMajorVersion, header.SrcCaption);
    ReadTaskLine(lib::ReadStreamLine(stream), header.DstGuid, header.DstMajorVersion, header.DstCaption);
    lib::SkipToLine(stream, "</header>");
    FillPaths(header);
}

void ReadHeadFormHeader(lib::TStream& stream, TUpdateScriptHeader& header)
{
    lib::SkipToLine(stream, "<head>");
    const std::string head = lib::ReadLinesUntil(stream, "</head>", false);
    if (lib::ReadOption(head, "ID") != texts::kHeadFormId) throw Exception(texts::kNotAScript);
    header.SrcGuid = lib::ReadOption(head, "src.guid");
    header.SrcMajorVersion = lib::ReadOption(head, "src.majorVersion");
    header.SrcCaption = lib::ReadOption(head, "src.caption");
    header.DstGuid = lib::ReadOption(head, "dst.guid");
    header.DstMajorVersion = lib::ReadOption(head, "dst.majorVersion");
    header.DstCaption = lib::ReadOption(head, "dst.caption");
    FillPaths(header);
}

// Lines up to endTag, each with CR LF, appended to text.
void AppendLinesUntil(lib::TStream& stream, const std::string& endTag, std::string& text)
{
    for (std::string line = lib::ReadStreamLine(stream); line != endTag; line = lib::ReadStreamLine(stream))
        text += line + "\r\n";
}

std::string CellName(const api::TDataCell& cell) { return cell.MainCell ? cell.MainCell->GetName() : ""; }

std::string FolderOf(const std::string& fileName)
{
    const std::string path = fs::ToSlashes(fileName);
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Free operations

std::string GetReportTypeText(const api::TReport& report)
{
    if (report.IsXxb()) return "xxb";
    if (report.Kind == api::rkBasic) return "basic";
    if (report.Kind == api::rkPlanar) return "planar";
    return "error";
}

bool IsCompatibleCellType(char a, char b)
{
    const auto in = [](char c, const char* set) {
        return c != 0 && std::string_view(set).find(c) != std::string_view::npos;
    };
    return a == b || (in(a, "IN") && in(b, "IN")) || (in(a, "CM") && in(b, "CM"));
}

bool IsStandardField(const std::string& name)
{
    return std::any_of(kStandardFields.begin(), kStandardFields.end(),
                       [&](const char* f) { return enc::SameText(f, name); });
}

std::string RegisteredTaskFolder(const std::string& guid, const std::string& majorVersion)
{
    api::TTaskEntry entry;
    if (guid.empty() || !api::FindRegisteredTask(guid, majorVersion, entry)) return {};
    return FolderOf(entry.FileName);
}

void ReadScriptHeader(const std::string& fileName, TUpdateScriptHeader& header)
{
    lib::TFileStream stream(fileName, lib::TFileStream::Mode::OpenRead);
    if (lib::ReadStreamLine(stream) == "<head>") {
        stream.SetPosition(0);
        ReadHeadFormHeader(stream, header);
        return;
    }
    lib::SkipToLine(stream, "<header>");
    ReadFirstFormHeader(stream, header);
}

bool TryReadScriptHeader(const std::string& fileName, TUpdateScriptHeader& header)
{
    try {
        ReadScriptHeader(fileName, header);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string EvalReportFormula(api::TReport& report, const std::string& compiled)
{
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    api::TRpDataset* table = report.CurrentTable ? report.CurrentTable : report.MainTable.get();
    xbase::Table* t = table && table->Active() ? table->Table() : nullptr;
    const std::int64_t at = t ? t->RecNo() : 0;
    struct TBack {
        xbase::Table* Table;
        std::int64_t At;
        ~TBack()
        {
            if (Table && At > 0 && Table->RecNo() != At) api::DbfGoRecord(*Table, At);
        }
    } back{t, at};
    auto& seam = Seam<api::IFormulaSeam>();
    const std::string value = seam.Evaluate(report, compiled);
    if (value.empty() || compiled.empty()) return value;
    return seam.FormatCalcResult(report, compiled[0], 2, value);
}

// ---------------------------------------------------------------------------------------------------
// TReportSource

TReportSource::TReportSource(TReportCouple* couple, std::string srcReport, std::string destReport)
    : Couple(couple), SrcReport(std::move(srcReport)), DestReport(std::move(destReport))
{
}

void TReportSource::AddCellCouple(const std::string& expr, const std::string& destField, bool isFormula)
{
    RemoveCellCouple(destField);
    TCellCouple cell;
    cell.DestField = destField;
    cell.SrcReport = SrcReport;
    cell.SrcExpr = isFormula ? "=" + expr : expr;
    Cells.push_back(std::move(cell));
}

void TReportSource::RemoveCellCouple(const std::string& destField)
{
    std::erase_if(Cells, [&](const TCellCouple& c) { return enc::SameText(c.DestField, destField); });
}

TCellCouple* TReportSource::FindCellCouple(const std::string& destField)
{
    for (TCellCouple& c : Cells)
        if (enc::SameText(c.DestField, destField)) return &c;
    return nullptr;
}

bool TReportSource::IsFirstSource() const
{
    return Couple && !Couple->Sources.empty() && Couple->Sources.front().get() == this;
}

void TReportSource::ClearCells()
{
    Cells.clear();
    if (IsFirstSource()) Couple->AddStandardCells();
}

bool TReportSource::HasEnoughCells() const
{
    const std::size_t n = Cells.size();
    if (!IsFirstSource()) return n >= 1;
    if (Couple->ReportType == "xxb") return n > 5;
    if (Couple->ReportType == "planar") return n > 4;
    return n > 3;
}

void TReportSource::Validate()
{
    TUpdateScript* script = Couple ? Couple->Script : nullptr;
    if (!script || !script->DestTask) return;
    api::TReport* dest = script->DestTask->FindReport(DestReport);
    api::TReport* src = nullptr;
    for (std::size_t i = Cells.size(); i-- > 0;) {
        TCellCouple& cell = Cells[i];
        const bool destOk = IsStandardField(cell.DestField) ||
                            (dest && dest->FindDataCellByFieldName(cell.DestField) != nullptr);
        if (!destOk) {
            Cells.erase(Cells.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (cell.IsFormula()) continue;
        if (!src && script->SourceTask) src = script->SourceTask->FindReport(SrcReport);
        if (IsStandardField(cell.SrcExpr) || (src && src->FindDataCellByFieldName(cell.SrcExpr))) continue;
        throw Exception(DestReport + texts::kSourceCellMissingA + cell.DestField +
                        texts::kSourceCellMissingB + cell.SrcExpr + texts::kSourceCellMissingC);
    }
}

// ---------------------------------------------------------------------------------------------------
// TReportCouple

TReportCouple::TReportCouple(TUpdateScript* script, const std::string& firstSrcReport, std::string reportType,
                             std::string destReport)
    : Script(script), DestReport(std::move(destReport)), ReportType(std::move(reportType))
{
    if (!firstSrcReport.empty()) AddSource(firstSrcReport);
}

std::unique_ptr<TReportCouple> TReportCouple::Clone(TUpdateScript* script) const
{
    auto copy = std::make_unique<TReportCouple>(script, "", ReportType, DestReport);
    for (const auto& s : Sources) {
        auto source = std::make_unique<TReportSource>(copy.get(), s->SrcReport, s->DestReport);
        source->Cells = s->Cells;
        copy->Sources.push_back(std::move(source));
    }
    return copy;
}

TReportSource* TReportCouple::AddSource(const std::string& srcReport)
{
    if (srcReport.empty()) return nullptr;
    if (FindSource(srcReport)) throw Exception(texts::kSameCoupleExists);
    Sources.push_back(std::make_unique<TReportSource>(this, srcReport, DestReport));
    return Sources.back().get();
}

void TReportCouple::RemoveSource(const std::string& srcReport)
{
    std::erase_if(Sources, [&](const auto& s) { return enc::SameText(s->SrcReport, srcReport); });
}

TReportSource* TReportCouple::FindSource(const std::string& srcReport) const
{
    for (const auto& s : Sources)
        if (enc::SameText(s->SrcReport, srcReport)) return s.get();
    return nullptr;
}

void TReportCouple::AddStandardCells()
{
    if (Sources.empty()) return;
    TReportSource& first = *Sources.front();
    std::vector<const char*> fields{"BTYPE", "OPTION", "SHTAG"};
    if (ReportType == "planar") fields.push_back("ISHJ");
    if (ReportType == "xxb") fields.insert(fields.end(), {"USERID", "UPID", "USERNAME"});
    for (const char* f : fields) first.AddCellCouple(f, f, false);
}

void TReportCouple::MapField(const std::string& srcReport, const std::string& srcField,
                             const std::string& destField)
{
    UnmapDest(destField);
    if (TReportSource* s = FindSource(srcReport)) s->AddCellCouple(srcField, destField, false);
}

void TReportCouple::MapFormula(const std::string& srcReport, const std::string& formula,
                               const std::string& destField)
{
    UnmapDest(destField);
    if (TReportSource* s = FindSource(srcReport)) s->AddCellCouple(formula, destField, true);
}

void TReportCouple::UnmapDest(const std::string& destField)
{
    for (auto& s : Sources) s->RemoveCellCouple(destField);
}

bool TReportCouple::IsDestMapped(const std::string& destField) const
{
    return FindCellCouple(destField) != nullptr;
}

TCellCouple* TReportCouple::FindCellCouple(const std::string& destField) const
{
    for (const auto& s : Sources)
        if (TCellCouple* c = s->FindCellCouple(destField)) return c;
    return nullptr;
}

bool TReportCouple::IsComplete() const
{
    if (ReportType == "xxb") {
        const bool userid = std::any_of(Sources.begin(), Sources.end(),
                                        [](const auto& s) { return s->FindCellCouple("USERID") != nullptr; });
        if (!userid) return false;
    }
    for (std::size_t i = 1; i < Sources.size(); ++i)
        if (!Sources[i]->HasEnoughCells()) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// TUpdateScript: the model

TUpdateScript::TUpdateScript() = default;
TUpdateScript::~TUpdateScript() = default;

void TUpdateScript::Clear() { Couples.clear(); }

void TUpdateScript::SetTasks(api::TTask* source, api::TTask* dest)
{
    SourceTask = source;
    DestTask = dest;
}

TReportCouple* TUpdateScript::AddCouple(const std::string& srcReport, const std::string& destReport,
                                        const std::string& destType, const std::string& srcType)
{
    if (srcType != destType) throw Exception(texts::kTypesDiffer);
    if (TReportCouple* existing = FindCouple(destReport)) {
        existing->AddSource(srcReport);
        return nullptr;
    }
    auto couple = std::make_unique<TReportCouple>(this, srcReport, destType, destReport);
    couple->AddStandardCells();
    Couples.push_back(std::move(couple));
    return Couples.back().get();
}

void TUpdateScript::RemoveCouple(const std::string& destReport)
{
    std::erase_if(Couples, [&](const auto& c) { return enc::SameText(c->DestReport, destReport); });
}

TReportCouple* TUpdateScript::FindCouple(const std::string& destReport) const
{
    for (const auto& c : Couples)
        if (enc::SameText(c->DestReport, destReport)) return c.get();
    return nullptr;
}

std::unique_ptr<TReportCouple> TUpdateScript::CloneCouple(const std::string& destReport) const
{
    const TReportCouple* c = FindCouple(destReport);
    return c ? c->Clone(const_cast<TUpdateScript*>(this)) : nullptr;
}

void TUpdateScript::RestoreCouple(const std::string& destReport, const TReportCouple& copy)
{
    for (auto& c : Couples)
        if (enc::SameText(c->DestReport, destReport)) c = copy.Clone(this);
}

void TUpdateScript::AutoPairReports(int mode)
{
    if (!SourceTask || !DestTask) return;
    const int titleMode = mode == 1 ? 1 : mode == 2 ? 2 : 0;
    for (const api::TReportItem& d : DestTask->Reports) {
        api::TReport* dest = d.Object.get();
        if (!dest) continue;
        const std::string want = dest->GetTitle(titleMode);
        for (const api::TReportItem& s : SourceTask->Reports) {
            api::TReport* src = s.Object.get();
            if (!src || src->Kind != dest->Kind || src->GetTitle(titleMode) != want) continue;
            try {
                AddCouple(src->Name, dest->Name, GetReportTypeText(*dest), GetReportTypeText(*src));
            } catch (const Exception&) {
                // a couple the script already has, or reports of different types: left as it is
            }
            break;
        }
    }
}

int TUpdateScript::CountFieldUses(const std::string& srcReport, const std::string& srcField) const
{
    int count = 0;
    const std::string wanted = "," + enc::AsciiUpper(srcField) + ",";
    for (const auto& c : Couples)
        for (const auto& s : c->Sources) {
            if (!enc::SameText(s->SrcReport, srcReport)) continue;
            api::TReport* report = SourceTask ? SourceTask->FindReport(srcReport) : nullptr;
            for (const TCellCouple& cell : s->Cells) {
                if (!cell.IsFormula()) {
                    if (enc::SameText(cell.SrcExpr, srcField)) ++count;
                } else if (report) {
                    const std::string list =
                        enc::AsciiUpper(Seam<api::IFormulaSeam>().GetFormulaCellList(*report, cell.Formula())) +
                        ",";
                    if (list.find(wanted) != std::string::npos) ++count;
                }
            }
        }
    return count;
}

void TUpdateScript::AutoPairCells(int mode)
{
    for (const auto& couple : Couples) couple->AutoPairCells(mode);
}

void TReportCouple::AutoPairCells(int mode)
{
    if (!Script || !Script->SourceTask || !Script->DestTask) return;
    api::TReport* dest = Script->DestTask->FindReport(DestReport);
    for (const auto& source : Sources) {
        api::TReport* src = Script->SourceTask->FindReport(source->SrcReport);
        if (!dest || !src) continue;
        std::vector<api::TDataCell*> dcells = dest->DataCells, scells = src->DataCells;
        api::SortCellList(dcells, 0);
        api::SortCellList(scells, 0);
        for (api::TDataCell* d : dcells) {
            const std::string dfield = d->GetDbFieldName();
            if (IsDestMapped(dfield)) continue;
            for (api::TDataCell* s : scells) {
                if (!IsCompatibleCellType(s->GetTypeChar(), d->GetTypeChar())) continue;
                bool match = false;
                if (mode == 0) {
                    match = s->id == d->id;
                } else if (mode == 1) {
                    const std::string name = CellName(*d);
                    match = !name.empty() && CellName(*s) == name &&
                            Script->CountFieldUses(source->SrcReport, s->GetDbFieldName()) == 0;
                } else {
                    match = enc::SameText(s->GetDbFieldName(), dfield);
                }
                if (!match) continue;
                source->AddCellCouple(s->GetDbFieldName(), dfield, false);
                break;
            }
        }
    }
}

bool TUpdateScript::IsComplete() const
{
    if (Couples.empty()) return false;
    if (std::none_of(Couples.begin(), Couples.end(), [](const auto& c) { return c->ReportType == "xxb"; }))
        return false;
    return std::all_of(Couples.begin(), Couples.end(), [](const auto& c) { return c->IsComplete(); });
}

int TUpdateScript::IndexOfRestoredPeriod(const std::string& bbq) const
{
    const auto it = std::lower_bound(RestoredPeriods.begin(), RestoredPeriods.end(), bbq);
    return it != RestoredPeriods.end() && *it == bbq ? static_cast<int>(it - RestoredPeriods.begin()) : -1;
}

// ---------------------------------------------------------------------------------------------------
// TUpdateScript: files

void TUpdateScript::LoadFromFile(const std::string& fileName)
{
    lib::TFileStream stream(fileName, lib::TFileStream::Mode::OpenRead);
    LoadFromStream(stream);
}

void TUpdateScript::SaveToFile(const std::string& fileName)
{
    const std::string folder = FolderOf(fileName);
    if (!folder.empty()) fs::CreateFolders(folder);
    lib::TStagedFile file(fs::ToSlashes(fileName));
    SaveToStream(file.Stream());
    file.Commit();
}

void TUpdateScript::FillHeaderFromTasks()
{
    const auto fill = [](api::TTask* task, std::string& guid, std::string& major, std::string& caption,
                         std::string& path) {
        if (!task) return;
        if (task->RegInfo) {
            guid = task->RegInfo->Guid;
            major = task->RegInfo->MajorVersion;
        }
        caption = task->Caption;
        path = task->GetTaskPath() + "/";
    };
    fill(SourceTask, Header.SrcGuid, Header.SrcMajorVersion, Header.SrcCaption, Header.SrcPath);
    fill(DestTask, Header.DstGuid, Header.DstMajorVersion, Header.DstCaption, Header.DstPath);
}

void TUpdateScript::SaveToStream(lib::TStream& stream)
{
    FillHeaderFromTasks();
    lib::WriteStreamLine(stream, "<script>");
    lib::WriteStreamLine(stream, "<header>");
    lib::WriteStreamLine(stream,
                         TaskLine(Header.SrcGuid, Header.SrcMajorVersion, Header.SrcCaption, Header.SrcPath));
    lib::WriteStreamLine(stream,
                         TaskLine(Header.DstGuid, Header.DstMajorVersion, Header.DstCaption, Header.DstPath));
    lib::WriteStreamLine(stream, "</header>");
    lib::WriteStreamLine(stream, "<report>");
    for (const auto& couple : Couples) {
        std::string line;
        lib::WriteListOption(line, "destrpt", couple->DestReport);
        lib::WriteListOption(line, "type", couple->ReportType);
        lib::WriteListOption(line, "srcRptCount", std::to_string(couple->Sources.size()));
        lib::WriteStreamLine(stream, line);
        for (const auto& source : couple->Sources) {
            if (DestTask) source->Validate();
            std::string head;
            lib::WriteListOption(head, "srcrpt", source->SrcReport);
            lib::WriteStreamLine(stream, head);
            std::string cells;
            for (const TCellCouple& cell : source->Cells) cells += CellText(cell) + ",";
            lib::WriteStreamLine(stream, cells);
        }
    }
    lib::WriteStreamLine(stream, "</report>");
    lib::WriteStreamLine(stream, "<bbq>");
    lib::WriteStreamLine(stream, "copytype=" + std::to_string(BbqCopyType));
    if (BbqCopyType == 2) lib::WriteStreamLine(stream, BbqPairs);
    lib::WriteStreamLine(stream, "</bbq>");
    lib::WriteStreamLine(stream, "<user>");
    lib::WriteStreamLine(stream, "copytype=" + std::to_string(UserCopyType));
    if (UserCopyType == 1) {
        lib::WriteStreamLine(stream, FilterFormula);
        lib::WriteStreamLine(stream, UseridFormula);
    } else if (UserCopyType == 2) {
        lib::WriteStreamLine(stream, UserPairs);
    }
    lib::WriteStreamLine(stream, "</user>");
    lib::WriteStreamLine(stream, "</script>");
}

void TUpdateScript::ReadReportSection(lib::TStream& stream)
{
    for (std::string line = lib::ReadStreamLine(stream); line != "</report>";
         line = lib::ReadStreamLine(stream)) {
        auto couple = std::make_unique<TReportCouple>(this, "", lib::ReadListOption(line, "type"),
                                                      lib::ReadListOption(line, "destrpt"));
        const int count = ToInt(lib::ReadListOption(line, "srcRptCount"));
        for (int i = 0; i < count; ++i) {
            std::string head, cells;
            try {
                head = lib::ReadStreamLine(stream);
                cells = lib::ReadStreamLine(stream);
            } catch (const Exception&) {
                throw Exception(texts::kBadDefinition);
            }
            if (head.empty() || cells.empty()) throw Exception(texts::kBadDefinition);
            TReportSource* source = couple->AddSource(lib::ReadListOption(head, "srcrpt"));
            lib::TFieldCursor cursor{std::string_view(cells)};
            for (std::string field = lib::FetchCsvField(cursor, ',', '"'); !field.empty();
                 field = lib::FetchCsvField(cursor, ',', '"')) {
                const std::size_t gt = field.rfind('>');
                if (!source) continue;
                TCellCouple cell;
                cell.SrcReport = source->SrcReport;
                cell.DestField = gt == std::string::npos ? field : field.substr(gt + 1);
                cell.SrcExpr = gt == std::string::npos ? std::string() : field.substr(0, gt);
                source->RemoveCellCouple(cell.DestField);
                source->Cells.push_back(std::move(cell));
            }
        }
        RemoveCouple(couple->DestReport);
        Couples.push_back(std::move(couple));
    }
}

void TUpdateScript::LoadFromStream(lib::TStream& stream)
{
    Clear();
    const std::int64_t start = stream.Position();
    if (lib::ReadStreamLine(stream) == "<head>") {
        stream.SetPosition(start);
        ReadHeadForm(stream);
        return;
    }
    BbqPairs.clear();
    UserPairs.clear();
    for (std::string line = lib::ReadStreamLine(stream); line != "</script>";
         line = lib::ReadStreamLine(stream)) {
        if (line == "<header>") {
            ReadFirstFormHeader(stream, Header);
        } else if (line == "<report>") {
            ReadReportSection(stream);
        } else if (line == "<bbq>") {
            BbqCopyType = ToInt(lib::ReadOption(lib::ReadStreamLine(stream), "copytype"));
            if (BbqCopyType == 2)
                AppendLinesUntil(stream, "</bbq>", BbqPairs);
            else
                lib::SkipToLine(stream, "</bbq>");
        } else if (line == "<user>") {
            UserCopyType = ToInt(lib::ReadOption(lib::ReadStreamLine(stream), "copytype"));
            if (UserCopyType == 2) {
                AppendLinesUntil(stream, "</user>", UserPairs);
            } else if (UserCopyType == 1) {
                FilterFormula = lib::ReadStreamLine(stream);
                UseridFormula = lib::ReadStreamLine(stream);
            } else {
                lib::SkipToLine(stream, "</user>");
            }
        }
    }
}

std::unique_ptr<TReportCouple> TUpdateScript::ReadHeadCouple(lib::TStream& stream, const std::string& tagLine,
                                                             std::string& stop)
{
    using lib::TTextLoader;
    const std::string attrs = TTextLoader::GetAttrText(tagLine);
    auto couple = std::make_unique<TReportCouple>(this, "", TTextLoader::GetAttr(attrs, "type", ""),
                                                  TTextLoader::GetAttr(attrs, "name", ""));
    for (std::string s = lib::ReadStreamLine(stream); s != "</dst>"; s = lib::ReadStreamLine(stream)) {
        if (s == "</script>") {
            stop = s;
            return nullptr;
        }
        if (!TTextLoader::IsTag(s, "<src>")) continue;
        const std::string name = TTextLoader::GetAttr(TTextLoader::GetAttrText(s), "name", "");
        auto source = std::make_unique<TReportSource>(couple.get(), name, couple->DestReport);
        for (std::string c = lib::ReadStreamLine(stream); c != "</src>"; c = lib::ReadStreamLine(stream)) {
            // A source that runs into its couple's or the script's end, or into another source, is damaged.
            if (c == "</dst>" || c == "</script>" || TTextLoader::IsTag(c, "<src>")) {
                stop = c;
                if (c != "</dst>" && c != "</script>") lib::SkipToLine(stream, "</dst>");
                return nullptr;
            }
            const std::size_t tab = c.find('\t');
            if (tab == std::string::npos) continue;
            TCellCouple cell;
            cell.DestField = c.substr(0, tab);
            cell.SrcExpr = c.substr(tab + 1);
            cell.SrcReport = name;
            source->RemoveCellCouple(cell.DestField);
            source->Cells.push_back(std::move(cell));
        }
        if (name.empty() || couple->FindSource(name)) continue;
        couple->Sources.push_back(std::move(source));
    }
    return couple;
}

void TUpdateScript::ReadHeadForm(lib::TStream& stream)
{
    ReadHeadFormHeader(stream, Header);
    BbqPairs.clear();
    UserPairs.clear();
    using lib::TTextLoader;
    while (stream.Position() < stream.Size()) {
        const std::string line = lib::ReadStreamLine(stream);
        if (TTextLoader::IsTag(line, "<script>")) {
            for (std::string l = lib::ReadStreamLine(stream); l != "</script>";
                 l = lib::ReadStreamLine(stream)) {
                if (!TTextLoader::IsTag(l, "<dst>")) continue;
                // A couple is added at its end tag only; one that is damaged is dropped and reading goes on
                // after the line that ended it (the script ends when that line was its end tag).
                std::string stop;
                try {
                    if (auto couple = ReadHeadCouple(stream, l, stop)) {
                        RemoveCouple(couple->DestReport);
                        Couples.push_back(std::move(couple));
                    }
                } catch (const Exception&) {
                    stop.clear();
                }
                // Reading stops at the script's end tag or when the stream is used up. It also
                // stops when a damaged couple ran into `</script>`. A damaged couple that ended at
                // `</dst>` or another `<src>` lets the reading go on with the next `<dst>`.
                if (stop == "</script>" || stream.Position() >= stream.Size()) break;
            }
        } else if (TTextLoader::IsTag(line, "<bbq>") || TTextLoader::IsTag(line, "<user>")) {
            const bool bbq = TTextLoader::IsTag(line, "<bbq>");
            const std::string options = TTextLoader::GetAttrText(line);
            const int type = ToInt(lib::ReadListOption(options, "copytype"));
            const std::string endTag = bbq ? "</bbq>" : "</user>";
            // The pairs text is kept only for copy type 2. For every type the block is read up to
            // its end tag, so the outer loop goes on after it.
            if (type == 2) {
                AppendLinesUntil(stream, endTag, bbq ? BbqPairs : UserPairs);
            } else {
                lib::SkipToLine(stream, endTag);
            }
            if (bbq) {
                BbqCopyType = type;
            } else {
                UserCopyType = type;
                // For user copy type 1 the two formulas come from the tag's own `filterzh` and
                // `useridzh` options, unescaped. They are not read from lines inside the block as
                // in the first form.
                if (type == 1) {
                    FilterFormula = lib::UnescapeStr(lib::ReadListOption(options, "filterzh"));
                    UseridFormula = lib::UnescapeStr(lib::ReadListOption(options, "useridzh"));
                }
            }
        } else if (!line.empty()) {
            lib::SkipToLine(stream, TTextLoader::GetEndTag(line));
        }
    }
}

}  // namespace qs::units::scripts
