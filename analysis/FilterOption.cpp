/*
 * Holds a filter option's period choice, unit range, unit kind and planar row kind. It turns them
 * into a nested option text and back, and expands the period choice into a list of period codes.
 * The name tables map each stored value to the name written in the text and to a caption, by
 * position. TBBQOption saves only the fields its selection kind uses, and AssignFrom copies
 * through that text, so fields outside the kind are not carried over. TFilterOption nests the
 * period text and the filter text inside its own; its report comes from the task or, in
 * UpdateReport, from the owner.
 */
#include "analysis/FilterOption.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "analysis/Texts.h"
#include "lib/BbqRange.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

// Each table is indexed by the stored value, so position 0 is value 0; moving an entry changes
// which value a stored name reads back as.
constexpr const char* kSelectNames[] = {"bsAlwaysCurrent", "bsAllBBQ", "bsFixBBQ", "bsCustomBBQ"};
constexpr const char* kCustomNames[] = {"cbFromtoCurent", "cbSpecial", "cbFromto", "cbSameBBQ"};
constexpr const char* kSpecialNames[] = {
    "sbThisYear",      "sbThisMonth",    "sbThisQuarter",    "sbPreBbq",        "sbPreQuarter",
    "sbFirstHalfYear", "sbLastHalfYear", "sbFirstHalfMonth", "sbLastHalfMonth", "sbThis10days"};
// The captions follow the same positions as kSpecialNames.
constexpr const char* kSpecialCaptions[] = {"本年度", "本月",   "本季度", "上期",   "上季度",
                                            "上半年", "下半年", "上半月", "下半月", "本旬"};
constexpr const char* kRangeNames[] = {"brAllBBH", "brSelected", "brSubNodesOfCurrentNode",
                                       "brAllsubNodesofCurrentNode", "brDirectNodeofRoot"};
constexpr const char* kRangeCaptions[] = {"全部报表户", "选择的报表户", "当前节点直接下级",
                                          "当前节点全部下级", "根节点直接下级"};
constexpr const char* kBtypeNames[] = {"boBasicUser", "boHzUser", "BoAllUser"};
constexpr const char* kBtypeCaptions[] = {"基本户", "汇总户", "全部"};
constexpr const char* kPlanarNames[] = {"poSingle", "poSum", "poAll"};
constexpr const char* kPlanarCaptions[] = {"基本数据", "合计数据", "全部"};

template <std::size_t N>
std::string At(const char* const (&table)[N], int index)
{
    // An index outside the table gives an empty name, which IndexOf later reads back as missing.
    return index >= 0 && index < static_cast<int>(N) ? table[index] : std::string();
}

// The index of the exactly equal name; missing otherwise.
template <std::size_t N>
int IndexOf(const char* const (&table)[N], const std::string& name, int missing)
{
    // Matching is exact and case-sensitive, so a name that differs only in case counts as missing.
    for (std::size_t i = 0; i < N; ++i)
        if (name == table[i]) return static_cast<int>(i);
    return missing;
}

std::string Caption(const api::TTask* task, const std::string& bbq)
{
    // Without a task, a period has an empty caption.
    return task ? task->BbqToCaption(bbq) : std::string();
}

}  // namespace

std::string BBQSelectName(int index) { return At(kSelectNames, index); }
std::string CustomBBQName(int index) { return At(kCustomNames, index); }
std::string SpecialBBQName(int index) { return At(kSpecialNames, index); }
std::string SpecialBBQCaption(int index) { return At(kSpecialCaptions, index); }
std::string BBhRangeName(int index) { return At(kRangeNames, index); }
std::string BBhRangeCaption(int index) { return At(kRangeCaptions, index); }
std::string BtypeName(int index) { return At(kBtypeNames, index); }
std::string BtypeCaption(int index) { return At(kBtypeCaptions, index); }
std::string PlanarName(int index) { return At(kPlanarNames, index); }
std::string PlanarCaption(int index) { return At(kPlanarCaptions, index); }

// ---- TBBQOption ----

void TBBQOption::SaveOptions(std::string& text) const
{
    lib::PutOpt(text, "BBQSelectOption", BBQSelectName(SelectKind));
    // Fixed periods are written as "a,b," with a trailing comma. Other kinds write no further
    // keys, so the fields they do not use are not saved.
    if (SelectKind == bsFixBBQ) {
        std::string list;
        for (const std::string& bbq : FixedBBQs) list += bbq + ",";
        lib::PutOpt(text, "BBQS", list);
    } else if (SelectKind == bsCustomBBQ) {
        lib::PutOpt(text, "CustomBBQOption", CustomBBQName(CustomKind));
        lib::PutOpt(text, "SpecialBBQption", SpecialBBQName(SpecialKind));
        lib::PutOptInt(text, "PreBBQi", PreBBQi);
        lib::PutOpt(text, "FromBBQ", FromBBQ);
        lib::PutOpt(text, "ToBBQ", ToBBQ);
    }
}

void TBBQOption::LoadOptions(const std::string& text)
{
    // A missing or unknown selection name gives 4, past the four kinds. Then no further keys are
    // read, GetBBQList lists nothing and Caption is empty.
    SelectKind = static_cast<std::uint8_t>(IndexOf(kSelectNames, lib::GetOpt(text, "BBQSelectOption"), 4));
    if (SelectKind == bsFixBBQ) {
        // Only this branch clears the fixed list; the empty piece left by the trailing comma is
        // dropped.
        FixedBBQs.clear();
        for (std::string& piece : lib::SplitStr(lib::GetOpt(text, "BBQS"), ","))
            if (!piece.empty()) FixedBBQs.push_back(std::move(piece));
    } else if (SelectKind == bsCustomBBQ) {
        // An unknown custom name gives 4. GetBBQList treats 4 like the from-to range through its
        // default branch, while Caption returns empty for it.
        CustomKind = static_cast<std::uint8_t>(IndexOf(kCustomNames, lib::GetOpt(text, "CustomBBQOption"), 4));
        SpecialKind =
            static_cast<std::uint8_t>(IndexOf(kSpecialNames, lib::GetOpt(text, "SpecialBBQption"), 10));
        long double pre = 0;
        const std::string preText = lib::Trim(lib::GetOpt(text, "PreBBQi"));
        // The text is read as a number and rounded: "2.6" gives 3. Text that does not parse, or
        // has a magnitude of 2e9 or more, gives 1.
        PreBBQi = lib::TryStrToFloat(preText, pre) && std::fabs(pre) < 2e9L
                      ? static_cast<std::int32_t>(std::llround(static_cast<double>(pre)))
                      : 1;
        FromBBQ = lib::GetOpt(text, "FromBBQ");
        ToBBQ = lib::GetOpt(text, "ToBBQ");
    }
}

void TBBQOption::AssignFrom(const TBBQOption& source)
{
    // Copies through the saved text, so a source of kind bsAllBBQ leaves this option's fixed and
    // custom fields as they were.
    std::string text;
    source.SaveOptions(text);
    LoadOptions(text);
}

void TBBQOption::GetBBQList(std::vector<std::string>& list) const
{
    // Appends to list without clearing it, and the final filter also drops entries the caller put
    // there that are not among the task's periods.
    if (!Task) return;
    const std::string& current = Task->CurrentBbq;
    const int kind = Task->BbqType;
    switch (SelectKind) {
    case bsAlwaysCurrent: list.push_back(current); break;
    case bsAllBBQ: list.insert(list.end(), Task->BbqList.begin(), Task->BbqList.end()); break;
    case bsFixBBQ: list.insert(list.end(), FixedBBQs.begin(), FixedBBQs.end()); break;
    case bsCustomBBQ:
        switch (CustomKind) {
        case cbFromtoCurent:
            // Lists from oldest to current: PreBBQi 2 gives current-2, current-1, current. The
            // count is capped by the number of task periods, and a negative PreBBQi lists nothing.
            for (int n = std::min(PreBBQi, static_cast<std::int32_t>(Task->BbqList.size())); n >= 0; --n)
                list.push_back(lib::OffsetBbq(current, kind, -n));
            break;
        case cbSpecial:
            if (SpecialKind <= lib::brThisTenDays && lib::IsValidBbq(current, kind))
                lib::ListBbqsOfRange(kind, current, SpecialKind, list);
            break;
        case cbSameBBQ:
            // The fifth to eighth characters of the current period are compared with the last four
            // of each task period. A kind of 0, or a current period shorter than 8 characters,
            // lists none.
            if (kind == 0 || current.size() < 8) break;
            for (const std::string& bbq : Task->BbqList)
                if (bbq.size() >= 4 && bbq.compare(bbq.size() - 4, 4, current, 4, 4) == 0)
                    list.push_back(bbq);
            break;
        default:
            // Periods are compared as strings: from must not sort after to, and both must be valid
            // for the kind.
            if (ToBBQ >= FromBBQ && lib::IsValidBbq(FromBBQ, kind) && lib::IsValidBbq(ToBBQ, kind)) {
                // Each step moves forward; the bound guards against a code that does not.
                for (std::string bbq = FromBBQ; !bbq.empty() && bbq <= ToBBQ && list.size() <= 100000;) {
                    list.push_back(bbq);
                    std::string next = lib::OffsetBbq(bbq, kind, 1);
                    if (next <= bbq) break;
                    bbq = std::move(next);
                }
            }
            break;
        }
        break;
    default: break;
    }
    const std::vector<std::string>& known = Task->BbqList;
    // Every listed period that is not in the task's list is removed, whichever branch produced it.
    std::erase_if(list, [&](const std::string& bbq) {
        return std::find(known.begin(), known.end(), bbq) == known.end();
    });
}

std::string TBBQOption::Caption() const
{
    switch (SelectKind) {
    case bsAlwaysCurrent: return texts::kBbqCurrent;
    case bsAllBBQ: return texts::kBbqAll;
    case bsFixBBQ: {
        std::string caption = texts::kBbqFixed;
        // Only the first fixed period is named; more than one adds kBbqMore.
        if (!FixedBBQs.empty()) caption += ":" + analysis::Caption(Task, FixedBBQs.front());
        if (FixedBBQs.size() > 1) caption += texts::kBbqMore;
        return caption;
    }
    case bsCustomBBQ:
        switch (CustomKind) {
        case cbFromtoCurent: return texts::kBbqFromPre1 + std::to_string(PreBBQi) + texts::kBbqFromPre2;
        case cbSpecial: return SpecialBBQCaption(SpecialKind);
        case cbFromto:
            return texts::kPeriodFrom + analysis::Caption(Task, FromBBQ) + texts::kPeriodTo +
                   analysis::Caption(Task, ToBBQ);
        // cbSameBBQ and unknown custom kinds have no caption.
        default: return {};
        }
    default: return {};
    }
}

bool TBBQOption::Equals(const TBBQOption& other) const
{
    if (SelectKind != other.SelectKind) return false;
    if (SelectKind == bsFixBBQ) {
        // Fixed lists compare as sorted copies, so their order does not matter but repeated
        // periods do.
        std::vector<std::string> a = FixedBBQs;
        std::vector<std::string> b = other.FixedBBQs;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return a == b;
    }
    // The other kinds compare only the fields that kind uses, the same fields SaveOptions writes.
    if (SelectKind != bsCustomBBQ) return true;
    if (CustomKind != other.CustomKind) return false;
    switch (CustomKind) {
    case cbFromtoCurent: return PreBBQi == other.PreBBQi;
    case cbSpecial: return SpecialKind == other.SpecialKind;
    case cbFromto: return FromBBQ == other.FromBBQ && ToBBQ == other.ToBBQ;
    default: return true;
    }
}

// ---- TFilterOption ----

TFilterOption::TFilterOption(api::TanalyseObj* owner, api::TTask* task) : Owner(owner), BBQOption(task)
{
    // Sets the task on both the option and its period part and, when a task is given, starts the
    // report at the information report.
    SetTask(task);
}

void TFilterOption::Reset()
{
    // Only the selection kind of the period part is reset; its fixed list and custom fields keep
    // their values, and so does IncludeMultiRow.
    BBQOption.SelectKind = bsAlwaysCurrent;
    FilterName.clear();
    Filter = {};
    BBhRange = brAllBBH;
    BtypeOption = boBasicUser;
    PlanarOption = poSingle;
}

std::string TFilterOption::GetText() const
{
    std::string text;
    SaveText(text);
    return text;
}

void TFilterOption::SetTask(api::TTask* task)
{
    Task = task;
    BBQOption.Task = task;
    // With a null task, the previous report stays.
    if (task) Report = task->GetXxbReport();
}

void TFilterOption::UpdateReport()
{
    // The owner's source report wins over the task's information report; with neither, Report is
    // left as it was.
    if (Owner)
        Report = Owner->GetSourceReport();
    else if (Task)
        Report = Task->GetXxbReport();
}

void TFilterOption::SaveText(std::string& text) const
{
    std::string periods;
    BBQOption.SaveOptions(periods);
    // The period text is nested as the value of one key, and the filter's name and expression
    // under another, so each part reads back on its own.
    lib::PutOpt(text, "BBQOption", periods);
    std::string filter;
    lib::PutOpt(filter, "name", FilterName);
    lib::PutOptExp(filter, "exp", Filter);
    lib::PutOpt(text, "Filter", filter);
    lib::PutOpt(text, "BBhRange", BBhRangeName(BBhRange));
    lib::PutOpt(text, "BtypeOption", BtypeName(BtypeOption));
    lib::PutOpt(text, "PlanarOption", PlanarName(PlanarOption));
    lib::PutOptBool(text, "IncludeMultiRow", IncludeMultiRow);
}

void TFilterOption::LoadText(const std::string& text)
{
    // A text without BBQOption reads as selection kind 4, which lists no periods.
    BBQOption.LoadOptions(lib::GetOpt(text, "BBQOption"));
    const std::string filter = lib::GetOpt(text, "Filter");
    FilterName = lib::GetOpt(filter, "name");
    Filter = {};
    lib::GetOptExp(filter, "exp", Filter);
    // A missing or unknown name keeps the current value, because the current value is passed as
    // the fallback.
    BBhRange = static_cast<std::uint8_t>(IndexOf(kRangeNames, lib::GetOpt(text, "BBhRange"), BBhRange));
    BtypeOption =
        static_cast<std::uint8_t>(IndexOf(kBtypeNames, lib::GetOpt(text, "BtypeOption"), BtypeOption));
    PlanarOption =
        static_cast<std::uint8_t>(IndexOf(kPlanarNames, lib::GetOpt(text, "PlanarOption"), PlanarOption));
    // A missing key sets IncludeMultiRow to false.
    lib::GetOptBool(text, "IncludeMultiRow", IncludeMultiRow, false);
}

void TFilterOption::AssignFrom(const TFilterOption& source)
{
    std::string text;
    source.SaveText(text);
    LoadText(text);
}

std::string TFilterOption::BBQRangeText() const
{
    std::vector<std::string> list;
    GetBBQList(list);
    if (list.empty()) return {};
    std::string text = analysis::Caption(Task, list.front());
    // With three periods the text is the first caption, "--", then the last caption; one period
    // gives its caption alone, and none gives "".
    if (list.size() > 1) text += "--" + analysis::Caption(Task, list.back());
    return text;
}

bool TFilterOption::Equals(const TFilterOption& other) const
{
    // Reports are compared by identity, and filters only by their source text, not by their name
    // or compiled form.
    if (Report != other.Report || !BBQOption.Equals(other.BBQOption) || Filter.Zz != other.Filter.Zz ||
        BBhRange != other.BBhRange || BtypeOption != other.BtypeOption)
        return false;
    // The planar row kind and IncludeMultiRow count only when the report is planar.
    if (Report && Report->IsPlanar())
        return PlanarOption == other.PlanarOption && IncludeMultiRow == other.IncludeMultiRow;
    return true;
}

TFilterOption* FilterOf(const api::TanalyseObj& object)
{
    // nullptr when the object has no filter or its filter is not a TFilterOption.
    return dynamic_cast<TFilterOption*>(object.Filter());
}

}  // namespace qs::analysis
