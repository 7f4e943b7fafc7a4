/*
 * Builds analysis objects around a report or a task, keeps their filter option as list-option
 * text, and writes and reads the objects as records of the report stream. Init, run after
 * construction, asks the analysis seam for a filter and then runs the virtual ResetOptions, so an
 * override is reached.
 */
#include "share/api/report/AnalyseObj.h"

#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"

namespace qs::api {

TanalyseObj::TanalyseObj(TReport* owner)
{
    if (!owner) throw Exception(texts::kAnalyseOwnerNil);
    m_report = owner;
    // The task is taken from the report once, here, and stored.
    m_task = owner->Task;
}

TanalyseObj::TanalyseObj(TTask* owner)
{
    if (!owner) throw Exception(texts::kAnalyseOwnerNil);
    // m_report stays null, so Report() returns nullptr for an object owned by a task.
    m_task = owner;
}

TanalyseObj::~TanalyseObj() = default;

void TanalyseObj::Init()
{
    m_filter = Seam<IAnalysisSeam>().MakeAnalyseFilter(m_task);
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
    // The filter text is applied only when NeedAnalysefilter is present and true; otherwise the
    // filter keeps its state.
    if (m_filter && lib::FindListOptionBool(text, "NeedAnalysefilter", need) && need)
        m_filter->SetText(lib::ReadListOption(text, "Analysefilter"));
}

void TanalyseObj::LoadOptionsFromLines(const std::vector<std::string>& lines)
{
    LoadOptionsText(lib::JoinStrings(lines, "\r\n"));
}

void TanalyseObj::LoadOptionsText(const std::string& text)
{
    if (!text.empty()) LoadOptions(text);
}

void TanalyseObj::SaveOptionsToLines(const TanalyseObj& object, std::vector<std::string>& lines)
{
    // The lines are joined with no separator, the two options are set in that text, and it is
    // split back into lines.
    std::string text = lib::JoinStrings(lines, "");
    object.SaveOptions(text);
    lines = lib::SplitTextLines(text);
}

// ---- stream records ----

void WriteAnalyseObj(const TReport& report, lib::TStream& stream)
{
    const TanalyseObj* object = report.GetAnalyseObj();
    // Only these three kinds write a record; every other kind puts nothing in the stream.
    if (object && (report.Kind == rkQueryList || report.Kind == rkHoriList || report.Kind == rkFloatFormatCal))
        object->SaveToStream(stream);
}

void ReadAnalyseObj(TReport& report, lib::TStream& stream)
{
    // The multidimensional kind keeps no analysis object in the stream: its sheet is built by its dynamic
    // analysis.
    if (report.Kind < rkFormatCal || report.Kind > rkView) return;
    std::unique_ptr<TanalyseObj> object = Seam<IAnalysisSeam>().MakeAnalyseObj(report.Kind, report);
    if (!object) {
        switch (report.Kind) {
        case rkFormatCal:
        case rkView:
            // These objects keep nothing in the stream; the base object stands in until their class is here.
            object = TanalyseObj::Make<TanalyseObj>(&report);
            break;
        case rkQueryList:
        case rkHoriList:
        // These kinds have a record in the stream, so without an object to read it they raise.
        case rkFloatFormatCal: throw Exception(texts::kAnalyseObjUnavailable);
        default: return;
        }
    }
    report.AnalyseObj = std::move(object);
    report.AnalyseObj->LoadFromStream(stream);
}

}  // namespace qs::api
