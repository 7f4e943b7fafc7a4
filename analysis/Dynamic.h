// Dynamic analyses: definitions the task keeps in INI files under "_olap\" and from which sheets are built
// on demand — the multidimensional analysis (TOlapAnalyseObj, ".olap") and the compare analysis
// (TCompareAnalyse, ".cmp") — with the registration of their classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Objects.h"
#include "analysis/Ranges.h"
#include "lib/Records.h"
#include "share/api/report/LinkObj.h"
#include "share/api/task/DynamicAnalysis.h"

namespace qs::lib {
class TIniFile;
}
namespace qs::api {
class IDynAnalysisSeam;
}

namespace qs::analysis {

class TDynamicAnalyse : public api::TdynamicAnalyseObj {
public:
    using TdynamicAnalyseObj::TdynamicAnalyseObj;

    virtual std::string GetKind() const = 0;
    virtual std::string ClassName() const = 0;
    // The folder of the definition files, ending with a separator.
    virtual std::string GetStoreDir() const;
    std::string GetFileName() const override;
    std::string GetCaption() const override { return Title; }
    // The task's report named SourceName, else the information report.
    api::TReport* GetSourceReport() const override;
    // The sheet builder and the definition dialog belong to the dynamic analysis tables; until they are
    // there these raise "not implement Createdynamicrpt of " / "not implement EditDynamicRpt of " + class.
    api::TOwned<api::TReport> CreateRpf(api::TTask& task) override;
    virtual void Edit(api::TTask& task);

    // Writes the definition whole: what a longer earlier definition had does not linger.
    void SaveToFile(const std::string& fileName) const;
    void Save() const { SaveToFile(GetFileName()); }
    void LoadFromFile(const std::string& fileName) override;
    virtual void SaveToIni(lib::TIniFile& ini) const = 0;
    virtual void LoadFromIni(const lib::TIniFile& ini) = 0;
    // Nothing for another class; else a copy through memory, then Report, Task and Name of the source.
    virtual void AssignFrom(const TDynamicAnalyse& source);

    std::string Title;
    std::string SourceName;
};

// The file's extension is "." + kind, ignoring case.
bool IsOwnFile(const std::string& fileName, const std::string& kind);

// ---- compare analyses ----

struct TCompareAnalyTypeRec {
    std::uint8_t Kind = 0;
    std::string Name;
    std::string Disp;
    std::string Exp;
    std::string Format;
};
inline constexpr int kCompareKindCount = 5;
// The defaults of a comparison kind 0..4 ("caStruct", "caIncrement", ...).
TCompareAnalyTypeRec CompareTypeDefaults(int kind);

class TZbCollection {
public:
    api::TZb& AddZb(const std::string& text, const std::string& caption);
    api::TZb& AddEmpty() { return AddZb({}, {}); }
    api::TZb& AddZbFrom(const api::TZb& zb) { return AddZb(zb.Expression, zb.Caption); }
    void Clear() { m_items.clear(); }
    int GetCount() const { return static_cast<int>(m_items.size()); }
    api::TZb& GetZb(int index) const { return *m_items.at(static_cast<std::size_t>(index)); }
    // Appends empty indicators or drops the last ones until there are n.
    void SetCount(int n);

private:
    std::vector<std::unique_ptr<api::TZb>> m_items;
};

class TCompareAnalyse : public TDynamicAnalyse {
public:
    explicit TCompareAnalyse(api::TTask* task);

    std::string GetKind() const override { return "cmp"; }
    std::string ClassName() const override { return "TCompareAnalyse"; }
    std::string GetStoreDir() const override;
    void SaveToIni(lib::TIniFile& ini) const override;
    void LoadFromIni(const lib::TIniFile& ini) override;
    void AssignFrom(const TDynamicAnalyse& source) override;
    // The report named exprpf, else the information report.
    api::TReport* SourceReport() const;

    TZbCollection Zbs;
    std::vector<TCompareAnalyTypeRec> CompareTypes;
    lib::TExp hjexp;
    lib::TExp baseexp;
    std::string exprpf;
};

// ---- multidimensional analyses ----

class TOlapAnalyseObj;
class TOLAP;

class TolapZb : public TFxqZb {
public:
    void SaveToStream(lib::TStream& stream) const override;
    void LoadFromStream(lib::TStream& stream) override;
    void AssignFrom(const TolapZb& source);
    std::string GetCalcMethodName() const { return CalcMethodName(CalcMethod); }

    std::string Caption;
    std::uint8_t ChangeFlags = 0;  // bits: change and rate against last year, against the previous period
    std::uint8_t Extra = 0;
    const TolapZb* SourceZb = nullptr;
};

struct TolapValue {
    TOLAP* Dimension = nullptr;
    std::string Value;
    std::string Condition;
    std::string Caption;
    std::string Work;
    bool Flag = false;
};

class TOLAP : public api::TZb {
public:
    TOLAP() : TZb(api::lkOLAP) {}

    void AssignFrom(const TOLAP& source);
    std::string GetDisplayName() const;
    void SetDisplayName(const std::string& text) { DisplayName = text; }
    void NormalizeExpression();
    void ParseSegments() { ParseRanges(Fields, Segments); }
    void ClearValues();
    int GetValueCount() const { return static_cast<int>(Values.size()); }
    TolapValue* GetValue(int index) const;
    TOLAP* NextDimension() const;
    // With segments the value of the segment that holds the number (nullptr outside, or for a segment that
    // has its value already); without, the value keyed by the text, added when missing.
    TolapValue* FindOrAddValue(const std::string& text, bool first);
    TolapValue* ValueFor(const std::string& text);
    int SegmentIndexOf(long double x) const;
    std::string SegmentCondition(const TdataBlock& segment) const;
    std::string GetValueCondition(const std::string& value) const;
    char TypeLetter() const;

    std::vector<std::unique_ptr<TolapValue>> Values;
    std::string DisplayName;
    TOlapAnalyseObj* Owner = nullptr;
    api::TReport* Report = nullptr;
    bool Needxj = false;
    bool isxjontop = true;
    int Align = 2;
    bool needIncrement = false;
    bool needIncrerate = false;
    std::string Fields;
    TdataBlocks Segments;

private:
    TolapValue* AddValue(const std::string& key, bool first);
};

class TOlapAnalyseObj : public TDynamicAnalyse {
public:
    using TDynamicAnalyse::TDynamicAnalyse;

    std::string GetKind() const override { return "olap"; }
    std::string ClassName() const override { return "TOlapAnalyseObj"; }
    void SaveToIni(lib::TIniFile& ini) const override;
    void LoadFromIni(const lib::TIniFile& ini) override;

    TOLAP& AddDimension(const std::string& expression, const std::string& caption);
    void AddBuiltinDimension(int index);
    TolapZb& AddZb(const std::string& name, const std::string& caption, std::uint8_t calcMethod);
    void ClearDimensions() { Dimensions.clear(); }
    void ClearZbs() { Zbs.clear(); }
    std::string ZbAxisCaptionOrDefault() const;
    std::string AxisLayoutText() const;
    std::string DisplayTitle() const;
    bool IsSamePeriodDimension() const;
    std::string PeriodRangeCaption() const;
    // Turns the indicator (a copy) into its change column of kind 0..3.
    void MakeChangeZb(api::TTask& task, TolapZb& zb, int kind) const;

    std::string ZbAxisCaption;
    bool Needhj = true;
    bool Needxj = false;
    bool ishjonTop = true;
    bool AutoNameCell = true;
    bool RowIsZb = false;
    std::vector<std::unique_ptr<TOLAP>> Dimensions;
    std::vector<std::unique_ptr<TolapZb>> Zbs;
    int zbHoriAlign = 2;
    std::vector<std::string> TopAxis;
    std::vector<std::string> LeftAxis;
    bool fullspan = false;
};

// Registers TOlapAnalyseObj, then TCompareAnalyse.
void RegisterDynamicClasses(api::IDynAnalysisSeam& classes);

}  // namespace qs::analysis
