// The task definition as a line-oriented text file (version 3.0), written for the report server: the
// package builder puts it beside one report text file per report (ReportText.h). Nothing here reads it.
// Text in GBK, every line ending in CR LF, sections in a fixed order each followed by an empty line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qs::lib {
class TStream;
}  // namespace qs::lib

namespace qs::api {

class TTask;

inline constexpr char kTaskTextId[] = "{8442AED7-6E28-45F1-92BD-803EA6CBD3E0}";

struct TTaskTextHead {
    std::string Guid;
    std::string MajorVersion;
    std::string MinorVersion;
    std::string Name;
    std::string Caption;
};

// The layout of the file; the values come from the hooks, in the order SaveToStream calls them.
class TAbstractTaskSaver {
public:
    using TCalcItemSink = std::function<void(const std::string& name, const std::string& formula,
                                             const std::string& compiled, int mode, const std::string& group)>;
    using TRelationSink =
        std::function<void(const std::string& guid, const std::string& majorVersion, const std::string& alias,
                           const std::string& caption, const std::string& bbqType)>;
    using TReportSink =
        std::function<void(const std::string& name, const std::string& typeName, const std::string& caption,
                           const std::string& alias, const std::string& group, const std::string& fileName)>;

    virtual ~TAbstractTaskSaver() = default;

    // Raises what a hook or the stream raises.
    void SaveToStream(lib::TStream& stream, TTask& task);
    // Keeps the file that was there as FileName + "~.bak" and puts the new one in its place whole.
    void SaveToFile(const std::string& fileName, TTask& task);

protected:
    virtual void BeforeSave() {}
    virtual std::string GetOptionText() = 0;
    // The base adds "ID" and "version" = "3.0" to headText.
    virtual void GetHeadInfo(TTaskTextHead& head, std::string& headText);
    virtual void EnumCalcItems(const TCalcItemSink& sink) = 0;
    virtual void EnumRelationTasks(const TRelationSink& sink) = 0;
    virtual void EnumReports(const TReportSink& sink) = 0;
    virtual void WriteCustomSections() = 0;

    // A free section: "<Name>", the trimmed value, "</Name>", unless the value already opens with the tag.
    void WriteCustomSection(const std::string& name, const std::string& value);
    void WriteLine(const std::string& line);
    void WriteText(const std::string& text);  // as it stands, then CR LF

    TTask* Task = nullptr;

private:
    std::string m_out;  // UTF-8 while it is built; GBK when written
};

// The values of an open task.
class TTaskSave : public TAbstractTaskSaver {
protected:
    std::string GetOptionText() override;
    void GetHeadInfo(TTaskTextHead& head, std::string& headText) override;
    void EnumCalcItems(const TCalcItemSink& sink) override;
    void EnumRelationTasks(const TRelationSink& sink) override;
    void EnumReports(const TReportSink& sink) override;
    void WriteCustomSections() override;
};

// Writes the task; a failure is shown to the user in a message box instead of raised.
void SaveTaskToStream(TTask& task, lib::TStream& stream);

}  // namespace qs::api
