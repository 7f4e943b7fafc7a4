/*
 * Builds the "print" and unit-code format option texts of the task and report formats. The
 * file-local Set helpers fix the separators to CR LF between lines and "=" between name and value.
 * WritePrintSettings writes one key per print option in a fixed order. WriteIdFormat writes the
 * audit texts and flags, and it nests each section list as one escaped value built by
 * WriteIdSections and WriteIdSection. Those two functions write short option pairs, not lines.
 */
#include "lib/PrintSettings.h"

#include "lib/Escape.h"
#include "lib/OptionText.h"
#include "lib/ShortOption.h"

namespace qs::lib {

namespace {

constexpr std::string_view kLineSep = "\r\n";
constexpr std::string_view kKvSep = "=";

void Set(std::string& text, std::string_view name, std::string_view value)
{
    SetOptionValue(text, name, value, kLineSep, kKvSep);
}
void SetBool(std::string& text, std::string_view name, bool value)
{
    SetOptionBool(text, name, value, kLineSep, kKvSep);
}
void SetInt(std::string& text, std::string_view name, std::int32_t value)
{
    SetOptionInt(text, name, value, kLineSep, kKvSep);
}
void SetFloat(std::string& text, std::string_view name, long double value)
{
    SetOptionFloat(text, name, value, kLineSep, kKvSep);
}
// An empty value writes no key at all, so a reader of the text sees the key as missing rather than
// as an empty string.
void SetEscapedIfAny(std::string& text, std::string_view name, std::string_view value)
{
    if (!value.empty()) Set(text, name, EscapeStr(value));
}

}  // namespace

// The parameters take kvSep before lineSep, but SetOptionValue takes them as lineSep and then
// kvSep, so callers must keep this order.
void WriteExpPair(std::string& text, std::string_view name, const TExp& exp, std::string_view kvSep,
                  std::string_view lineSep)
{
    SetOptionValue(text, std::string(name) + "zz", EscapeStr(exp.Zz), lineSep, kvSep);
    SetOptionValue(text, std::string(name) + "hz", EscapeStr(exp.Hz), lineSep, kvSep);
}

std::string WritePrintSettings(bool isPlanar, const TrpfPrintOption& o)
{
    std::string text;
    SetFloat(text, "PreViewRate", o.PreViewRate);
    // The four margins go into one value, so the defaults write
    // "Margin=left=20;top=20;right=20;bottom=20".
    Set(text, "Margin",
        "left=" + std::to_string(o.MarginLeft) + ";top=" + std::to_string(o.MarginTop) +
            ";right=" + std::to_string(o.MarginRight) + ";bottom=" + std::to_string(o.MarginBottom));
    SetBool(text, "VCenter", o.VCenter);
    SetBool(text, "HCenter", o.HCenter);
    // Portrait (0) and any other value write no Orient key.
    if (o.Orient == 1) Set(text, "Orient", "poLandscape");
    SetBool(text, "PrintZero", o.PrintZero);
    SetBool(text, "ColorPrint", o.ColorPrint);
    static constexpr std::string_view kModes[] = {"proportional", "fillscreen", "autofit"};
    // PrintMode indexes kModes, so 1 writes "fillscreen", and a value of 3 or more writes no key.
    if (o.PrintMode < std::size(kModes)) Set(text, "PrintMode", kModes[o.PrintMode]);
    SetInt(text, "PageType", o.PageType);
    SetInt(text, "PageSizeWidth", o.PageSizeWidth);
    SetInt(text, "PageSizeHeight", o.PageSizeHeight);
    Set(text, "PrinterName", o.PrinterName);
    SetFloat(text, "PrintRate", o.PrintRate);
    SetBool(text, "MultiPage", o.MultiPage);
    SetInt(text, "MultiPage.FloatRowCount", o.FloatRowCount);
    SetInt(text, "MultiPage.FloatColCount", o.FloatColCount);
    SetInt(text, "MultiPage.FixRowCount", o.FixRowCount);
    SetInt(text, "MultiPage.FixColCount", o.FixColCount);
    SetBool(text, "AlwaysHead", o.AlwaysHead);
    if (isPlanar) {
        SetInt(text, "RowsPerPage", o.RowsPerPage);
        SetInt(text, "SumOnPerPage", o.SumOnPerPage);
    }
    SetFloat(text, "headerFontSizeRate", o.headerFontSizeRate);
    SetBool(text, "zoomHeaderFontSizeByViewRate", o.zoomHeaderFontSizeByViewRate);
    SetFloat(text, "cellFontSizeRate", o.cellFontSizeRate);
    SetBool(text, "zoomCellFontSizeByViewRate", o.zoomCellFontSizeByViewRate);
    SetBool(text, "needPageNum", o.needPageNum);
    return text;
}

// String fields are written only when non-empty, while the counts and flags are always written.
// The result is always true.
bool WriteIdFormat(std::string& text, const TIDFormat& f)
{
    SetEscapedIfAny(text, "upidAudit.hz", f.UpidAuditHz);
    SetEscapedIfAny(text, "upidAudit.zz", f.UpidAuditZz);
    SetEscapedIfAny(text, "upidAudit.note", f.UpidAuditNote);
    SetEscapedIfAny(text, "useridAudit.zz", f.UseridAuditZz);
    SetEscapedIfAny(text, "useridAudit.hz", f.UseridAuditHz);
    SetEscapedIfAny(text, "useridAudit.note", f.UseridAuditNote);
    SetEscapedIfAny(text, "useridAudit.conditionOfBase.hz", f.BaseConditionHz);
    SetEscapedIfAny(text, "useridAudit.conditionOfBase.zz", f.BaseConditionZz);
    SetInt(text, "useridFormat.count", f.SectionCount);
    SetBool(text, "upidAudit.allowEdit", f.AllowEditUpid);
    SetBool(text, "useridAudit.isWarning", f.UseridAuditIsWarning);
    // The section list is escaped and stored as a single value, and an empty vector gives empty
    // text and so no key.
    SetEscapedIfAny(text, "useridFormat.sections", WriteIdSections(f.Sections));
    SetInt(text, "useridFormat.basiccount", f.BaseSectionCount);
    SetBool(text, "useridFormat.basicformatAsuserid", f.BaseFormatAsUserid);
    SetEscapedIfAny(text, "useridFormat.basicsections", WriteIdSections(f.BaseSections));
    return true;
}

std::string WriteIdSections(const std::vector<TIDSectionFormat>& sections)
{
    std::string text;
    // The zero-based index is passed, and WriteIdSection adds one, so two sections give the
    // prefixes "1." and "2.".
    for (std::size_t i = 0; i < sections.size(); ++i) WriteIdSection(text, static_cast<int>(i), sections[i]);
    return text;
}

void WriteIdSection(std::string& text, int index, const TIDSectionFormat& s)
{
    std::string p = std::to_string(index + 1) + ".";
    auto setIfAny = [&](const char* name, const std::string& value) {
        if (!value.empty()) PutOpt(text, p + name, value);
    };
    // The isidc key appears only for a check-digit section, while len is written for every
    // section, even when it is 0.
    if (s.IsIdc) PutOptBool(text, p + "isidc", true);
    setIfAny("code", s.Code);
    setIfAny("note", s.Note);
    setIfAny("exp", s.Exp);
    setIfAny("idCheckName", s.IdCheckName);
    PutOptInt(text, p + "len", s.Len);
    // A default is written only when DefaultZz is non-empty, and then defaulthz is always added,
    // even when DefaultHz is empty. Only the hz text is escaped.
    if (!s.DefaultZz.empty()) {
        PutOpt(text, p + "defaultzz", s.DefaultZz);
        PutOpt(text, p + "defaulthz", EscapeStr(s.DefaultHz));
    }
}

}  // namespace qs::lib
