/*
 * Reads, writes and copies the task's dynamic analysis definitions. A multidimensional analysis
 * has dimensions (TOLAP) that hold values and numeric segments, and indicators (TolapZb) that can
 * be turned into change columns; a compare analysis has an indicator list and a set of comparison
 * kinds. TDynamicAnalyse finds the definition file under the task folder and saves or loads it
 * through SaveToIni and LoadFromIni, which must agree on section and key names. A dimension value
 * is keyed by its text or, once segments are parsed, by the segment a number falls in, and it gets
 * a formula condition built from the dimension's expression and type. RegisterDynamicClasses hooks
 * both kinds into the seam, which matches files by extension.
 */
#include "analysis/Dynamic.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "analysis/FilterOption.h"
#include "analysis/Indicators.h"
#include "analysis/Texts.h"
#include "formula/FormulaTools.h"
#include "lib/FileUtils.h"
#include "lib/IniFile.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/StreamRecords.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/GroupDef.h"
#include "share/api/report/Report.h"
#include "share/api/seams/DynAnalysisSeam.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

namespace {

// Indexes 0..2 are the bracketed forms of the three built-in dimensions and 3..5 are the same
// names bare; IsBuiltin ranges and AddBuiltinDimension rely on this order.
constexpr const char* kBuiltinDimensions[] = {"[下级单位]", "[报表期]", "[历年同期]",
                                              "下级单位",   "报表期",   "历年同期"};
// Caption suffixes for MakeChangeZb kinds 0..3, in the same order as kChangeKeys.
constexpr const char* kChangeCaptions[] = {"增减额", "增幅", "环比增减额", "环比增幅"};
// MakeChangeZb indexes this table by the task's BbqType to get the year shift; an index past the
// end gives 0 there.
constexpr int kPeriodsPerYear[] = {1, 12, 4, 2, 24, 36, 48, 365, 0, 72, 52};
// INI key names of the four ChangeFlags bits, bit 0 first; existing files load only if these
// spellings stay as they are.
constexpr const char* kChangeKeys[] = {"Olap_Greatness_LastYear", "OLAP_GreateRate_LastYear",
                                       "OLAP_Greateness_PreBBq", "OLAP_GreateRate_PreBBq"};

// A count read from a definition: each entry has its own section, so a count beyond the sections is damage.
void CheckSectionCount(const lib::TIniFile& ini, int count)
{
    // Example: a stored count of 3 in a file with 2 sections throws before any entry is added.
    if (count < 0 || static_cast<std::size_t>(count) > ini.ReadSections().size())
        throw Exception(texts::kDefinitionDamaged + ini.FileName());
}

// True when expression equals one of kBuiltinDimensions[first..last], both ends inclusive; the
// comparison is exact, with no case folding or trimming.
bool IsBuiltin(const std::string& expression, int first, int last)
{
    for (int i = first; i <= last; ++i)
        if (expression == kBuiltinDimensions[i]) return true;
    return false;
}

std::string WithoutBlanks(const std::string& text) { return lib::RemoveBlanks(text); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Binds analysis class T to its file extension for the registry: OwnsFile answers by extension,
// and Make builds a T for the given task through MakeObject.
template <class T>
class TDynamicClass final : public api::IDynamicAnalyseClass {
public:
    explicit TDynamicClass(std::string kind) : m_kind(std::move(kind)) {}
    bool OwnsFile(const std::string& fileName) const override { return IsOwnFile(fileName, m_kind); }
    std::unique_ptr<api::TdynamicAnalyseObj> Make(api::TTask& task) const override
    {
        return MakeObject<T>(&task);
    }

private:
    std::string m_kind;
};

}  // namespace

// Example: "Sales.OLAP" with kind "olap" has extension ".OLAP", which matches; a name without an
// extension has an empty extension and never matches.
bool IsOwnFile(const std::string& fileName, const std::string& kind)
{
    return enc::SameText(std::filesystem::path(fileName).extension().string(), "." + kind);
}

void RegisterDynamicClasses(api::IDynAnalysisSeam& classes)
{
    classes.Register(std::make_unique<TDynamicClass<TOlapAnalyseObj>>("olap"));
    classes.Register(std::make_unique<TDynamicClass<TCompareAnalyse>>("cmp"));
}

// ---- TDynamicAnalyse ----

std::string TDynamicAnalyse::GetStoreDir() const
{
    // Without a task, the result is only the resource folder name plus "/".
    return (Task() ? Task()->Folder() : std::string()) + std::string(api::taskfolder::kResourceOlap) + "/";
}

// Example: an olap analysis named "Sales" gives the store dir plus "Sales.olap"; TCompareAnalyse's
// store dir adds "cmp/", so its files sit one level deeper.
std::string TDynamicAnalyse::GetFileName() const { return GetStoreDir() + Name + "." + GetKind(); }

api::TReport* TDynamicAnalyse::GetSourceReport() const
{
    if (!Task()) return nullptr;
    // An empty SourceName skips the lookup, and a name that finds no report also falls back to the
    // information report.
    if (api::TReport* named = SourceName.empty() ? nullptr : Task()->FindReport(SourceName)) return named;
    return Task()->GetXxbReport();
}

api::TOwned<api::TReport> TDynamicAnalyse::CreateRpf(api::TTask& /*task*/)
{
    throw Exception(texts::kNoCreateProc + ClassName());
}

void TDynamicAnalyse::Edit(api::TTask& /*task*/) { throw Exception(texts::kNoEditProc + ClassName()); }

void TDynamicAnalyse::SaveToFile(const std::string& fileName) const
{
    // The parent folder is created first so that a definition can be written into a store
    // directory that does not exist yet.
    std::filesystem::create_directories(std::filesystem::path(lib::LocalPath(fileName)).parent_path());
    lib::TIniFile ini(fileName);
    // The INI object opens with the file's current content, so every section is erased before
    // SaveToIni writes.
    for (const std::string& section : ini.ReadSections()) ini.EraseSection(section);
    SaveToIni(ini);
    // Nothing reaches disk until UpdateFile.
    ini.UpdateFile();
}

void TDynamicAnalyse::LoadFromFile(const std::string& fileName)
{
    const lib::TIniFile ini(fileName);
    LoadFromIni(ini);
}

void TDynamicAnalyse::AssignFrom(const TDynamicAnalyse& source)
{
    // A source of another class, or this same object, leaves everything unchanged.
    if (source.ClassName() != ClassName() || &source == this) return;
    // The copy goes through an in-memory INI, so only what SaveToIni writes is copied; Name is not
    // among those keys and is assigned afterwards.
    lib::TIniFile memory = lib::TIniFile::InMemory();
    source.SaveToIni(memory);
    LoadFromIni(memory);
    Name = source.Name;
}

// ---- compare analyses ----

TCompareAnalyTypeRec CompareTypeDefaults(int kind)
{
    // Rows are indexed by Kind; in compare definitions, Name also serves as the INI section of
    // that kind.
    static const TCompareAnalyTypeRec kTypes[kCompareKindCount] = {
        {0, "caStruct", "结构比", "100*zb(i)/hjexp", "12.20"},
        {1, "caIncrement", "增减额", "zb(i)-zb(i-1)", "12.20"},
        {2, "caIncrerate", "增幅", "100*(zb(i)-zb(i-1))/zb(i-1)", "12.20"},
        {3, "caBaseIncrement", "定基增减额", "zb(i)-baseexp", "12.20"},
        {4, "caBaseIncrerate", "定基增减比", "100*(zb(i)-baseexp)/baseexp", "12.20"},
    };
    // Out-of-range kinds give a default record with an empty Name.
    return kind >= 0 && kind < kCompareKindCount ? kTypes[kind] : TCompareAnalyTypeRec{};
}

api::TZb& TZbCollection::AddZb(const std::string& text, const std::string& caption)
{
    // Items are held by unique_ptr, so the returned reference stays valid when later additions
    // grow the vector.
    auto zb = std::make_unique<api::TZb>();
    zb->Expression = text;
    zb->Caption = caption;
    m_items.push_back(std::move(zb));
    return *m_items.back();
}

// Example: with 5 items, n = 3 drops the last two; with 1 item, n = 3 appends two empty ones. A
// negative n acts as 0.
void TZbCollection::SetCount(int n)
{
    while (GetCount() < n) AddEmpty();
    while (GetCount() > std::max(n, 0)) m_items.pop_back();
}

TCompareAnalyse::TCompareAnalyse(api::TTask* task) : TDynamicAnalyse(task)
{
    Title = texts::kCompareTitle;
    // A new compare analysis starts with only kind 0; LoadFromIni replaces this list.
    CompareTypes.push_back(CompareTypeDefaults(0));
}

std::string TCompareAnalyse::GetStoreDir() const { return TDynamicAnalyse::GetStoreDir() + GetKind() + "/"; }

api::TReport* TCompareAnalyse::SourceReport() const
{
    if (!Task()) return nullptr;
    // Same fallback as GetSourceReport, but keyed by exprpf instead of SourceName.
    if (api::TReport* named = exprpf.empty() ? nullptr : Task()->FindReport(exprpf)) return named;
    return Task()->GetXxbReport();
}

void TCompareAnalyse::SaveToIni(lib::TIniFile& ini) const
{
    ini.WriteString("Option", "Title", Title);
    // Without a filter object, an empty filter text is stored.
    ini.WriteString("Option", "FilterOption", Filter() ? Filter()->GetText() : std::string());
    ini.WriteString("Option", "exprpf", exprpf);
    // Only the Zz text of each expression is stored; LoadFromIni rebuilds them with an empty
    // second member.
    ini.WriteString("Option", "hjexp", hjexp.Zz);
    ini.WriteString("Option", "baseexp", baseexp.Zz);
    ini.WriteInteger("Option", "ZbCount", Zbs.GetCount());
    for (int i = 0; i < Zbs.GetCount(); ++i) {
        const std::string section = "Zb" + std::to_string(i);
        ini.WriteString(section, "ZbName", Zbs.GetZb(i).Expression);
        ini.WriteString(section, "ZbCaption", Zbs.GetZb(i).Caption);
    }
    // Each chosen kind writes a section named after the kind; LoadFromIni tells which kinds were
    // chosen by whether these sections exist.
    for (const TCompareAnalyTypeRec& type : CompareTypes) {
        ini.WriteString(type.Name, "disp", type.Disp);
        ini.WriteString(type.Name, "exp", type.Exp);
    }
}

void TCompareAnalyse::LoadFromIni(const lib::TIniFile& ini)
{
    Title = ini.ReadString("Option", "Title", Title);
    if (Filter()) Filter()->SetText(ini.ReadString("Option", "FilterOption", ""));
    exprpf = ini.ReadString("Option", "exprpf", exprpf);
    hjexp = {ini.ReadString("Option", "hjexp", ""), ""};
    baseexp = {ini.ReadString("Option", "baseexp", ""), ""};
    // Zbs is resized rather than rebuilt, so an indicator whose keys are missing keeps its current
    // text.
    const int count = ini.ReadInteger("Option", "ZbCount", 0);
    CheckSectionCount(ini, count);
    Zbs.SetCount(count);
    for (int i = 0; i < count; ++i) {
        const std::string section = "Zb" + std::to_string(i);
        api::TZb& zb = Zbs.GetZb(i);
        zb.Expression = ini.ReadString(section, "ZbName", zb.Expression);
        zb.Caption = ini.ReadString(section, "ZbCaption", zb.Caption);
    }
    // The list is rebuilt in kind order 0..4, whatever the order in the file, with table defaults
    // for missing disp or exp keys; a file with no kind sections leaves it empty.
    CompareTypes.clear();
    for (int kind = 0; kind < kCompareKindCount; ++kind) {
        TCompareAnalyTypeRec type = CompareTypeDefaults(kind);
        if (!ini.SectionExists(type.Name)) continue;
        type.Disp = ini.ReadString(type.Name, "disp", type.Disp);
        type.Exp = ini.ReadString(type.Name, "exp", type.Exp);
        CompareTypes.push_back(std::move(type));
    }
}

void TCompareAnalyse::AssignFrom(const TDynamicAnalyse& source)
{
    TDynamicAnalyse::AssignFrom(source);
    // The base call returns early for another class or for the same object, but this line still
    // copies exprpf whenever source is a compare analysis.
    if (const auto* other = dynamic_cast<const TCompareAnalyse*>(&source)) exprpf = other->exprpf;
}

// ---- indicators and dimensions of multidimensional analyses ----

void TolapZb::SaveToStream(lib::TStream& stream) const
{
    // Base fields come first, then Caption; LoadFromStream reads them in this same order.
    TFxqZb::SaveToStream(stream);
    lib::WriteCStr(Caption, stream);
}

void TolapZb::LoadFromStream(lib::TStream& stream)
{
    TFxqZb::LoadFromStream(stream);
    lib::ReadCStr(Caption, stream);
}

void TolapZb::AssignFrom(const TolapZb& source)
{
    Name = source.Name;
    Caption = source.Caption;
    CalcMethod = source.CalcMethod;
    ChangeFlags = source.ChangeFlags;
    Extra = source.Extra;
    // SourceZb is reset rather than copied, so the copy holds no link to another indicator.
    SourceZb = nullptr;
}

void TOLAP::AssignFrom(const TOLAP& source)
{
    Needxj = source.Needxj;
    Align = source.Align;
    Expression = source.Expression;
    // DisplayName receives the source's effective name, so an empty name on the source becomes its
    // derived caption here.
    DisplayName = source.GetDisplayName();
    Caption = source.Caption;
    Report = source.Report;
    Owner = source.Owner;
    Fields = source.Fields;
    needIncrement = source.needIncrement;
    needIncrerate = source.needIncrerate;
}

std::string TOLAP::GetDisplayName() const
{
    if (!DisplayName.empty()) return DisplayName;
    // A bracketed built-in caption is shown with its outer characters stripped; any other caption
    // is shown as it is.
    return IsBuiltin(Caption, 0, 2) ? api::StripOuterChars(Caption) : Caption;
}

void TOLAP::NormalizeExpression()
{
    // After this, a bracketed built-in expression is stored stripped; GetValueCondition and
    // IsSamePeriodDimension accept both forms.
    if (IsBuiltin(Expression, 0, 2)) Expression = api::StripOuterChars(Expression);
}

void TOLAP::ClearValues()
{
    // Segments are cleared too, so later lookups go by text until ParseSegments runs again.
    Values.clear();
    Segments.clear();
}

TolapValue* TOLAP::GetValue(int index) const
{
    return index >= 0 && index < GetValueCount() ? Values[static_cast<std::size_t>(index)].get() : nullptr;
}

TOLAP* TOLAP::NextDimension() const
{
    if (!Owner) return nullptr;
    auto& list = Owner->Dimensions;
    // Returns the dimension after this one in the owner's list; returns null for the last one, for
    // one not in the list, or when there is no owner.
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i].get() == this) return list[i + 1].get();
    return nullptr;
}

TolapValue* TOLAP::AddValue(const std::string& key, bool first)
{
    auto value = std::make_unique<TolapValue>();
    value->Dimension = this;
    value->Value = key;
    TolapValue* raw = value.get();
    // With first set, the value goes to the front; otherwise it is appended.
    Values.insert(first ? Values.begin() : Values.end(), std::move(value));
    return raw;
}

namespace {

TolapValue* FindValue(const std::vector<std::unique_ptr<TolapValue>>& values, const std::string& key)
{
    for (const auto& value : values)
        if (value->Value == key) return value.get();
    return nullptr;
}

// Unparsable or empty text counts as 0, so it lands in whichever segment holds 0.
long double NumberOf(const std::string& text)
{
    long double x = 0;
    return lib::TryStrToFloat(lib::Trim(text), x) ? x : 0;
}

}  // namespace

TolapValue* TOLAP::FindOrAddValue(const std::string& text, bool first)
{
    if (Segments.empty()) {
        if (TolapValue* existing = FindValue(Values, text)) return existing;
        return AddValue(text, first);
    }
    // With segments, the value is keyed by the segment's Text, not by the input: two texts whose
    // numbers fall in the same segment share one value.
    const int index = SegmentIndexOf(NumberOf(text));
    if (index < 0) return nullptr;
    const TdataBlock& segment = Segments[static_cast<std::size_t>(index)];
    // A later number in a segment that already has its value returns null here, whereas ValueFor
    // returns the existing value.
    if (FindValue(Values, segment.Text)) return nullptr;
    TolapValue* value = AddValue(segment.Text, first);
    value->Caption = segment.Text;
    value->Condition = SegmentCondition(segment);
    return value;
}

TolapValue* TOLAP::ValueFor(const std::string& text)
{
    if (Segments.empty()) {
        if (TolapValue* existing = FindValue(Values, text)) return existing;
        return AddValue(text, false);
    }
    const int index = SegmentIndexOf(NumberOf(text));
    if (index < 0) return nullptr;
    const TdataBlock& segment = Segments[static_cast<std::size_t>(index)];
    if (TolapValue* existing = FindValue(Values, segment.Text)) return existing;
    // A segment value takes the segment text as its Caption and its condition from
    // SegmentCondition.
    TolapValue* value = AddValue(segment.Text, false);
    value->Caption = segment.Text;
    value->Condition = SegmentCondition(segment);
    return value;
}

// Callers treat a negative index as a number outside every segment.
int TOLAP::SegmentIndexOf(long double x) const { return FindRange(Segments, x); }

std::string TOLAP::SegmentCondition(const TdataBlock& segment) const
{
    // Each bound becomes "(Expression)" followed by the operator and the number, printed
    // left-aligned with five decimals; the padding is removed by WithoutBlanks at the end.
    const auto part = [&](const char* op, long double value) {
        char number[64];
        std::snprintf(number, sizeof number, "%-15.5f", static_cast<double>(value));
        return "(" + Expression + ")" + op + number;
    };
    const std::string low = segment.Low.IsNegInf ? std::string() : part(">", segment.Low.Value);
    const std::string high = segment.High.IsPosInf ? std::string() : part("<", segment.High.Value);
    // Example: expression x, Low 10 exclusive, High 20 inclusive gives
    // "(((x)>10.00000)&((x)<=20.00000))"; a segment with both bounds infinite yields "true".
    std::string condition = low.empty() ? high : high.empty() ? low : "((" + low + ")&(" + high + "))";
    // Any "->" in the expression is masked as "~~" so the inclusive-bound replacement does not
    // turn its '>' into ">=", then restored.
    condition = lib::ReplaceAllStr(condition, "->", "~~");
    if (segment.Low.Inclusive) condition = lib::ReplaceAllStr(condition, ">", ">=");
    if (segment.High.Inclusive) condition = lib::ReplaceAllStr(condition, "<", "<=");
    condition = WithoutBlanks(lib::ReplaceAllStr(condition, "~~", "->"));
    return condition.empty() ? "true" : condition;
}

std::string TOLAP::GetValueCondition(const std::string& value) const
{
    const std::string v = WithoutBlanks(value);
    // The first built-in dimension, in either form, matches by USERID(); the second and third
    // match by BBQ(0).
    if (Expression == "[下级单位]" || Expression == "下级单位") return "USERID()=" + Quoted(v);
    if (IsBuiltin(Expression, 1, 2) || IsBuiltin(Expression, 4, 5)) return "BBQ(0)=" + Quoted(v);
    // For any other dimension, an empty value is compared with NULL.
    if (v.empty()) return Expression + "=NULL";
    switch (TypeLetter()) {
    case 'D': return Expression + "=StrToDate(" + Quoted(lib::FormatBbqDate(v, "YYYY-MM-DD")) + ")";
    case 'I':
    case 'N': {
        // A numeric value inside a segment gets that segment's range condition, so it matches the
        // whole segment; outside every segment it becomes a plain equality.
        const int index = SegmentIndexOf(NumberOf(v));
        return index >= 0 ? SegmentCondition(Segments[static_cast<std::size_t>(index)]) : Expression + "=" + v;
    }
    case 'L': {
        const std::string upper = enc::AsciiUpper(v);
        // Single letters T and F, in either case, are widened to TRUE and FALSE; other text is
        // passed to AsBool as given.
        const std::string word = upper == "T" ? "TRUE" : upper == "F" ? "FALSE" : v;
        return Expression + "=AsBool(" + Quoted(word) + ")";
    }
    default: return "TRIM(" + Expression + ")=" + Quoted(v);
    }
}

char TOLAP::TypeLetter() const
{
    // Without a report the type cannot be looked up, so 'C' is assumed.
    if (!Report) return 'C';
    const std::string upper = enc::AsciiUpper(Expression);
    if (upper == "T(1)" || upper == "T(2)" || upper == "T(3)") return 'C';
    // Calculation items are checked before cells; when such an item yields no letter, 'C' is used.
    if (Report->Task && analysis::IsCalcItemRef(*Report->Task, Expression)) {
        const char letter = CalcItemTypeLetter(*Report->Task, Expression);
        return letter ? letter : 'C';
    }
    // Otherwise the letter comes from the data cell behind the named cell's main cell; if any step
    // fails, 'C' is returned.
    if (api::TCell* cell = Report->FindCell(Expression))
        if (api::TMainCell* main = cell->MainCell(); main && main->IsDataCell())
            if (api::TDataCell* data = main->GetDataCell()) return data->GetTypeChar();
    return 'C';
}

// ---- multidimensional analyses ----

TOLAP& TOlapAnalyseObj::AddDimension(const std::string& expression, const std::string& caption)
{
    auto dimension = std::make_unique<TOLAP>();
    dimension->Expression = expression;
    dimension->Caption = caption;
    dimension->Owner = this;
    // Report is copied from Report() when the dimension is added and is not followed afterwards.
    dimension->Report = Report();
    Dimensions.push_back(std::move(dimension));
    return *Dimensions.back();
}

void TOlapAnalyseObj::AddBuiltinDimension(int index)
{
    // Only indexes 0..5 are used, with the name as both expression and caption; other indexes are
    // ignored.
    if (index >= 0 && index < 6) AddDimension(kBuiltinDimensions[index], kBuiltinDimensions[index]);
}

TolapZb& TOlapAnalyseObj::AddZb(const std::string& name, const std::string& caption, std::uint8_t calcMethod)
{
    auto zb = std::make_unique<TolapZb>();
    zb->Name = name;
    zb->Caption = caption;
    zb->CalcMethod = calcMethod;
    Zbs.push_back(std::move(zb));
    return *Zbs.back();
}

std::string TOlapAnalyseObj::ZbAxisCaptionOrDefault() const
{
    return ZbAxisCaption.empty() ? texts::kZbAxisDefault : ZbAxisCaption;
}

std::string TOlapAnalyseObj::AxisLayoutText() const
{
    std::string text;
    for (std::size_t i = 0; i < Dimensions.size(); ++i) {
        // Example: display names A and B with RowIsZb false give "A\x02B\x02" followed by the
        // indicator axis caption; with RowIsZb set, the caption leads.
        if (i) text += '\x02';
        text += Dimensions[i]->GetDisplayName();
    }
    return RowIsZb ? ZbAxisCaptionOrDefault() + '\x02' + text : text + '\x02' + ZbAxisCaptionOrDefault();
}

std::string TOlapAnalyseObj::DisplayTitle() const
{
    if (!Title.empty()) return lib::Trim(Title);
    // Example: Name "SalesOlap3.olap" gives stem "SalesOlap3", the text after "Olap" is "3", and
    // the result is kOlapTitle + "3"; a name without "Olap" gives kOlapTitle alone.
    std::string stem = Name.substr(0, Name.find('.'));
    const std::size_t olap = stem.find("Olap");
    stem = olap == std::string::npos ? std::string() : stem.substr(olap + 4);
    return texts::kOlapTitle + stem;
}

bool TOlapAnalyseObj::IsSamePeriodDimension() const
{
    // True only when the third built-in dimension, in either form, is the sole dimension.
    return Dimensions.size() == 1 &&
           (Dimensions[0]->Expression == "[历年同期]" || Dimensions[0]->Expression == "历年同期");
}

std::string TOlapAnalyseObj::PeriodRangeCaption() const
{
    if (!IsSamePeriodDimension()) return {};
    const TOLAP& dimension = *Dimensions[0];
    if (dimension.Values.empty()) return {};
    if (dimension.Values.size() == 1) return dimension.Values.front()->Caption;
    // Captions of the first and last values joined by "--"; a single value gives its caption
    // alone.
    return dimension.Values.front()->Caption + "--" + dimension.Values.back()->Caption;
}

void TOlapAnalyseObj::MakeChangeZb(api::TTask& task, TolapZb& zb, int kind) const
{
    // An unnamed indicator or a kind outside 0..3 leaves zb unchanged.
    if (zb.Name.empty() || kind < 0 || kind > 3) return;
    // A name already starting with '(' is used as it is; any other is wrapped so that the
    // difference and rate formulas stay grouped.
    const std::string n = zb.Name.front() == '(' ? zb.Name : "(" + zb.Name + ")";
    zb.Caption += std::string("\r\n") + kChangeCaptions[kind];
    // Kinds 0 and 1 shift back one year's worth of periods, and kinds 2 and 3 shift back one
    // period.
    const int perYear = task.BbqType < std::size(kPeriodsPerYear) ? kPeriodsPerYear[task.BbqType] : 0;
    const std::string shift = kind < 2 ? "@-" + std::to_string(perYear) : std::string("@-1");
    std::string p = n;
    // Cell names of the information report inside n get the shift prefix; without that report, p
    // stays equal to n.
    if (api::TReport* xxb = task.GetXxbReport())
        p = formula::ReplaceFormulaCellNames(
            *xxb, n, [&](const std::string& cell, api::TReport&) { return shift + cell; }, false);
    // Example: Name "A1", kind 1, a BbqType whose entry is 12, and A1 a cell of the information
    // report give n "(A1)", p "(@-12A1)" and Name "((A1)-(@-12A1))/(@-12A1)"; kind 0 would give
    // "(A1)-(@-12A1)".
    zb.Name = kind % 2 == 0 ? n + "-" + p : "(" + n + "-" + p + ")/" + p;
}

void TOlapAnalyseObj::SaveToIni(lib::TIniFile& ini) const
{
    ini.WriteString("Option", "Title", Title);
    ini.WriteString("Option", "FilterOption", Filter() ? Filter()->GetText() : std::string());
    ini.WriteBool("Option", "Needhj", Needhj);
    ini.WriteBool("Option", "Needxj", Needxj);
    ini.WriteBool("Option", "ishjonTop", ishjonTop);
    ini.WriteBool("Option", "AutoNameCell", AutoNameCell);
    ini.WriteBool("Option", "RowIsZb", RowIsZb);
    ini.WriteBool("Option", "fullspan", fullspan);
    ini.WriteInteger("Option", "zbHoriAlign", zbHoriAlign);
    ini.WriteString("Option", "TopAxis", lib::JoinStrings(TopAxis, ","));
    ini.WriteString("Option", "LeftAxis", lib::JoinStrings(LeftAxis, ","));
    // When no caption is set, the default text is written, so after a reload ZbAxisCaption holds
    // that text instead of being empty.
    ini.WriteString("Option", "ZbBiasDispName", ZbAxisCaptionOrDefault());
    // These section and key names, including "OlpaCount", must match LoadFromIni literally.
    ini.WriteInteger("ZbCount", "ZbCount", static_cast<int>(Zbs.size()));
    for (std::size_t i = 0; i < Zbs.size(); ++i) {
        const std::string section = "Zb" + std::to_string(i);
        const TolapZb& zb = *Zbs[i];
        ini.WriteString(section, "ZbName", zb.Name);
        ini.WriteString(section, "ZbCaption", zb.Caption);
        ini.WriteString(section, "CalcMethod", zb.GetCalcMethodName());
        // Bit i of ChangeFlags is stored under kChangeKeys[i].
        for (int bit = 0; bit < 4; ++bit)
            ini.WriteBool(section, kChangeKeys[bit], (zb.ChangeFlags >> bit) & 1);
    }
    ini.WriteInteger("olapCount", "OlpaCount", static_cast<int>(Dimensions.size()));
    for (std::size_t i = 0; i < Dimensions.size(); ++i) {
        const std::string section = "Olap" + std::to_string(i);
        const TOLAP& dimension = *Dimensions[i];
        ini.WriteString(section, "ZbName", dimension.Expression);
        ini.WriteString(section, "ZbCaption", dimension.Caption);
        ini.WriteBool(section, "Needxj", dimension.Needxj);
        ini.WriteInteger(section, "Align", dimension.Align);
        ini.WriteBool(section, "isxjontop", dimension.isxjontop);
        // The effective display name is stored, so a derived name becomes explicit on reload.
        ini.WriteString(section, "BiasDiapName", dimension.GetDisplayName());
        ini.WriteString(section, "Fields", dimension.Fields);
        ini.WriteBool(section, "needIncrement", dimension.needIncrement);
        ini.WriteBool(section, "needIncrerate", dimension.needIncrerate);
    }
}

void TOlapAnalyseObj::LoadFromIni(const lib::TIniFile& ini)
{
    Title = ini.ReadString("Option", "Title", Title);
    if (Filter()) Filter()->SetText(ini.ReadString("Option", "FilterOption", ""));
    Needhj = ini.ReadBool("Option", "Needhj", Needhj);
    Needxj = ini.ReadBool("Option", "Needxj", Needxj);
    ishjonTop = ini.ReadBool("Option", "ishjonTop", ishjonTop);
    AutoNameCell = ini.ReadBool("Option", "AutoNameCell", AutoNameCell);
    RowIsZb = ini.ReadBool("Option", "RowIsZb", RowIsZb);
    fullspan = ini.ReadBool("Option", "fullspan", fullspan);
    zbHoriAlign = ini.ReadInteger("Option", "zbHoriAlign", zbHoriAlign);
    // Each axis list changes only when its key exists; otherwise the current list stays.
    if (ini.ValueExists("Option", "TopAxis"))
        TopAxis = lib::SplitStr(ini.ReadString("Option", "TopAxis", ""), ",");
    if (ini.ValueExists("Option", "LeftAxis"))
        LeftAxis = lib::SplitStr(ini.ReadString("Option", "LeftAxis", ""), ",");
    ZbAxisCaption = ini.ReadString("Option", "ZbBiasDispName", ZbAxisCaptionOrDefault());

    // Indicators and dimensions are appended through AddZb and AddDimension, so each dimension
    // gets this object as Owner.
    const int zbCount = ini.ReadInteger("ZbCount", "ZbCount", 0);
    CheckSectionCount(ini, zbCount);
    for (int i = 0; i < zbCount; ++i) {
        const std::string section = "Zb" + std::to_string(i);
        const std::string method = ini.ReadString(section, "CalcMethod", "");
        TolapZb& zb = AddZb(ini.ReadString(section, "ZbName", ""), ini.ReadString(section, "ZbCaption", ""),
                            static_cast<std::uint8_t>(method.empty() ? 0 : CalcMethodOfName(method)));
        for (int bit = 0; bit < 4; ++bit)
            if (ini.ReadBool(section, kChangeKeys[bit], false))
                zb.ChangeFlags |= static_cast<std::uint8_t>(1 << bit);
    }
    const int olapCount = ini.ReadInteger("olapCount", "OlpaCount", 0);
    CheckSectionCount(ini, olapCount);
    for (int i = 0; i < olapCount; ++i) {
        const std::string section = "Olap" + std::to_string(i);
        TOLAP& dimension =
            AddDimension(ini.ReadString(section, "ZbName", ""), ini.ReadString(section, "ZbCaption", ""));
        dimension.Needxj = ini.ReadBool(section, "Needxj", false);
        // Align defaults to 2, the same as the member's default.
        dimension.Align = ini.ReadInteger(section, "Align", 2);
        dimension.isxjontop = ini.ReadBool(section, "isxjontop", dimension.isxjontop);
        // Without the key, the display name is derived from the caption, since DisplayName is
        // still empty here.
        dimension.DisplayName = ini.ReadString(section, "BiasDiapName", dimension.GetDisplayName());
        dimension.Fields = ini.ReadString(section, "Fields", dimension.Fields);
        dimension.needIncrement = ini.ReadBool(section, "needIncrement", dimension.needIncrement);
        dimension.needIncrerate = ini.ReadBool(section, "needIncrerate", dimension.needIncrerate);
        // Normalising comes after the display name is read, so that name was derived from the
        // caption, not from the stripped expression.
        dimension.NormalizeExpression();
    }
}

}  // namespace qs::analysis
