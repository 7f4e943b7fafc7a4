// A report definition as a line-oriented text file (version 3.0), written for the report server beside the
// task text file (TaskText.h). Styles and borders are listed once: the most frequent of each is the default
// (number 0), the others are numbered in sorted order, and cells refer to them by number. Nothing here
// reads the format.
#pragma once

#include "lib/Records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qs::lib {
class TAuditItem;
class TStream;
}  // namespace qs::lib

namespace qs::api {

class TReport;
class TMainCell;
class THeadMainCell;

inline constexpr char kReportTextId[] = "{118718B4-3B72-4490-929C-AA72F78729E5}";

// The type name of a stored report type code (0 "basic" … 8 "RpType_View"); the dynamic-analysis code 10
// gets "RpType_DynAnalyse"; "" for codes without a name.
const char* ReportTypeNameOfCode(int code);
// The zoom names of the report's zoom index 0..9: "自适应", "25%", … "400%"; "100%" outside.
const char* ZoomIndexName(int index);

struct TTextCellInfo {
    int Row = 0;
    int Col = 0;
    int ColSpan = 1;
    int RowSpan = 1;
    std::string TypeText;
    std::string LengthText;
};

class TAbstractReportSaver {
public:
    virtual ~TAbstractReportSaver() = default;

    // Raises what a hook or the stream raises.
    void SaveToStream(lib::TStream& stream, TReport& report);
    // Keeps the file that was there as FileName + "~.bak" and puts the new one in its place whole.
    virtual void SaveToFile(const std::string& fileName, TReport& report);

protected:
    virtual void EnumCells(const std::function<void(TMainCell&)>& sink) = 0;
    virtual void EnumHeadCells(const std::function<void(THeadMainCell&)>& sink) = 0;
    virtual void EnumAuditItems(const std::function<void(lib::TAuditItem&)>& sink) = 0;
    // Whole "<exp>" lines.
    virtual void EnumExpressions(const std::function<void(const std::string&)>& sink) = 0;
    virtual void GetSize(int& rowCount, int& colCount) = 0;
    virtual TTextCellInfo GetCellInfo(TMainCell& cell) = 0;
    virtual void GetHeadCellInfo(THeadMainCell& cell, lib::TRect& rect, std::string& name,
                                 std::string& typeText, std::string& lengthText) = 0;
    virtual std::string GetStyleText(TMainCell* cell) = 0;
    virtual std::string GetBorderText(TMainCell& cell, int side) = 0;
    // The base adds "ID" and "version" = "3.0".
    virtual void GetHeadInfo(std::string& headText);
    virtual void GetLayout(lib::TIntPair& origin, std::vector<std::int32_t>& rowHeights,
                           std::vector<std::int32_t>& colWidths) = 0;
    virtual std::string GetOptionText() = 0;
    virtual void WriteCellContent(TMainCell& cell) = 0;
    virtual void WriteHeadCellContent(THeadMainCell& cell);
    virtual void BeforeBody() {}
    virtual void BeforeSave() {}
    virtual void WriteTrailingSections() {}

    void WriteLine(const std::string& line);
    int StyleNumber(const std::string& styleText) const;
    int BorderNumber(const std::string& borderText) const;

    TReport* Report = nullptr;
    int RowCount = 0;
    int ColCount = 0;

private:
    struct TCounted {
        std::string Text;
        int Count = 0;
    };
    static void Count(std::vector<TCounted>& list, const std::string& text);
    static std::string TakeDefault(std::vector<TCounted>& list);
    static int NumberOf(const std::vector<TCounted>& list, const std::string& text);
    void CollectStylesAndBorders();
    void WriteCellElement(TMainCell& cell);
    void WriteHeadCellElement(THeadMainCell& cell);
    void WriteAuditItem(lib::TAuditItem& item);

    std::vector<TCounted> m_styles;
    std::vector<TCounted> m_borders;
    std::string m_defaultStyle;
    std::string m_defaultBorder;
    std::string m_out;  // UTF-8 while it is built; GBK when written
};

// The values of a report of the model.
class TRpSave : public TAbstractReportSaver {
public:
    void SaveToFile(const std::string& fileName, TReport& report) override;
    // Pictures of picture cells are saved under "_Resource/image/" of this folder.
    std::string TaskFolder;

protected:
    void EnumCells(const std::function<void(TMainCell&)>& sink) override;
    void EnumHeadCells(const std::function<void(THeadMainCell&)>& sink) override;
    void EnumAuditItems(const std::function<void(lib::TAuditItem&)>& sink) override;
    void EnumExpressions(const std::function<void(const std::string&)>& sink) override;
    void GetSize(int& rowCount, int& colCount) override;
    TTextCellInfo GetCellInfo(TMainCell& cell) override;
    void GetHeadCellInfo(THeadMainCell& cell, lib::TRect& rect, std::string& name, std::string& typeText,
                         std::string& lengthText) override;
    std::string GetStyleText(TMainCell* cell) override;
    std::string GetBorderText(TMainCell& cell, int side) override;
    void GetHeadInfo(std::string& headText) override;
    void GetLayout(lib::TIntPair& origin, std::vector<std::int32_t>& rowHeights,
                   std::vector<std::int32_t>& colWidths) override;
    std::string GetOptionText() override;
    void WriteCellContent(TMainCell& cell) override;
    void WriteTrailingSections() override;

private:
    void WriteInitData();
};

// Write the report; a failure is shown to the user in a message box instead of raised.
void SaveReportToFile(TReport& report, const std::string& fileName);
void SaveReportToStream(TReport& report, lib::TStream& stream);

}  // namespace qs::api
