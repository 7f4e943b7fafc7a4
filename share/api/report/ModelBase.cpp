/*
 * Implements the small model classes: empty stream records for linked objects, the one-byte cell
 * layout, the base of the analysis objects and the group-definition helpers. An analysis object
 * takes its task from its owner report or task. It gets its filter from a factory installed in the
 * App during Init. It saves and loads that filter through the "NeedAnalysefilter" and
 * "Analysefilter" options of its option text, and the line helpers convert between that text and a
 * list of lines.
 */
#include "share/api/report/ModelBase.h"

#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/Texts.h"
#include "share/api/report/Report.h"

#include <iterator>

namespace qs::api {

// ---- linked objects ----

void TLinkObj::WriteRecord(lib::TStream& /*stream*/) const {}
// The base writes and reads nothing, so a kind without a record of its own adds no bytes after its
// kind byte.
void TLinkObj::ReadRecord(lib::TStream& /*stream*/) {}

// ---- TLayout ----

std::unique_ptr<TLayout> TLayout::CreateFromFlags(std::uint8_t flags)
{
    auto layout = std::make_unique<TLayout>();
    switch (flags & 3) {
    case 2: layout->HorizontalAlign = haRight; break;
    case 3: layout->HorizontalAlign = haCenter; break;
    default: break;  // 1 left; 0 keeps left
    }
    switch ((flags >> 2) & 3) {
    case 2: layout->VerticalAlign = vaBottom; break;
    case 3: layout->VerticalAlign = vaMiddle; break;
    default: break;
    }
    layout->HorizontalText = (flags & 0x10) == 0;
    // Bit 5 (shrink-to-fit) is written but not read: shrinking is taken as the opposite of wrapping.
    layout->Wrap = (flags & 0x40) != 0;
    layout->ShrinkToFit = !layout->Wrap;
    return layout;
}

std::uint8_t TLayout::GetFlags() const
{
    std::uint8_t flags = 0;
    // Because left is stored as 1 and top as 4, both alignment fields of a written byte are
    // non-zero.
    flags |= HorizontalAlign == haRight ? 2 : HorizontalAlign == haCenter ? 3 : 1;
    flags |= VerticalAlign == vaBottom ? 8 : VerticalAlign == vaMiddle ? 12 : 4;
    if (!HorizontalText) flags |= 0x10;
    if (ShrinkToFit) flags |= 0x20;
    if (Wrap) flags |= 0x40;
    return flags;
}

void TLayout::Assign(const TLayout& source)
{
    HorizontalText = source.HorizontalText;
    VerticalAlign = source.VerticalAlign;
    HorizontalAlign = source.HorizontalAlign;
    Wrap = source.Wrap;
    ShrinkToFit = source.ShrinkToFit;
    BkColor = source.BkColor;
}

// ---- TanalyseObj ----

TanalyseObj::TanalyseObj(TReport* owner)
{
    // The task is taken from the owner report, so Task() is set for either kind of owner, while
    // only a report owner sets Report().
    if (!owner) throw Exception(texts::kAnalyseOwnerNil);
    m_report = owner;
    m_task = owner->Task;
}

TanalyseObj::TanalyseObj(TTask* owner)
{
    if (!owner) throw Exception(texts::kAnalyseOwnerNil);
    m_task = owner;
}

TanalyseObj::~TanalyseObj() = default;

void TanalyseObj::Init()
{
    // Without an App, or without an installed factory that has a make function, the object has no
    // filter, and SaveOptions and LoadOptions then do nothing.
    if (App::Exists())
        if (const auto* factory = App::Instance().Find<TAnalyseFilterFactory>(); factory && factory->make)
            m_filter = factory->make(m_task);
    // This runs after construction, so an override of the virtual ResetOptions is the one that
    // gets called.
    ResetOptions();
}

void TanalyseObj::ResetOptions()
{
    if (m_filter) m_filter->Reset();
}

void TanalyseObj::SaveOptions(std::string& text) const
{
    if (!m_filter) return;
    lib::SetListOption(text, "NeedAnalysefilter", "true");
    lib::SetListOption(text, "Analysefilter", m_filter->GetText());
}

void TanalyseObj::LoadOptions(const std::string& text)
{
    bool need = false;
    // The filter text is read only when the "NeedAnalysefilter" option is present and true.
    if (m_filter && lib::FindListOptionBool(text, "NeedAnalysefilter", need) && need)
        m_filter->SetText(lib::ReadListOption(text, "Analysefilter"));
}

void TanalyseObj::LoadOptionsFromLines(const std::vector<std::string>& lines)
{
    LoadOptionsText(lib::JoinStrings(lines, "\r\n"));
}

void TanalyseObj::LoadOptionsText(const std::string& text)
{
    // An empty text leaves the current options as they are and does not call LoadOptions.
    if (!text.empty()) LoadOptions(text);
}

void TanalyseObj::SaveOptionsToLines(const TanalyseObj& object, std::vector<std::string>& lines)
{
    // The lines are joined into one option text, the object writes its options into it, and the
    // result replaces the lines.
    std::string text = lib::JoinStrings(lines, "");
    object.SaveOptions(text);
    lines = lib::SplitTextLines(text);
}

// ---- group-definition cells ----

namespace {
constexpr const char* kAggregates[] = {"求和",   "平均值", "计数",   "最大值", "最小值",
                                       "平均差", "方差",   "标准差", "百分比"};
}

int AggregateIndex(std::string_view name)
{
    for (int i = 0; i < static_cast<int>(std::size(kAggregates)); ++i)
        if (name == kAggregates[i]) return i;
    // An unrecognised name yields 0, the index of "求和".
    return 0;
}

const char* AggregateName(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kAggregates)) ? kAggregates[index] : nullptr;
}

int ReadGroupMethod(std::string_view optionText)
{
    std::int32_t method = 0;
    // Negative values also fall back to 0.
    if (!lib::FindListOptionInt(optionText, "method", method) || method < 0 || method > 8) return 0;
    return method;
}

void WriteGroupMethod(int method, std::string& optionText)
{
    lib::SetListOptionInt(optionText, "method", method);
}

std::string StripOuterChars(std::string_view text)
{
    // Whole characters: a UTF-8 sequence starts at every byte that is not a continuation byte.
    const auto isStart = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    std::size_t chars = 0;
    for (char c : text) chars += isStart(c);
    if (chars < 3) return {};
    std::size_t begin = 1;
    while (begin < text.size() && !isStart(text[begin])) ++begin;
    std::size_t end = text.size() - 1;
    while (end > 0 && !isStart(text[end])) --end;
    // For example, "[ab]" has four characters, so begin is 1, end is 3 and the result is "ab".
    return std::string(text.substr(begin, end - begin));
}

}  // namespace qs::api
