// The version 3.0 data package: a head with the identity of the task and of the sending unit, then (as
// one zlib stream, or plain) a structure section with every data report's digest and fields, and a data
// section of one block per unit with its records. TRpMakeDataPackage writes it; the server data file and
// the default submit driver's fallback use it.
#pragma once

#include "lib/Stream.h"
#include "lib/class/uInterface.h"
#include "lib/uProgress.h"
#include "share/api/facade/RpAbstractTask.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qs::lib {
class TIntList;
}

namespace qs::packages {

class TLineWriter;

// The units a writer packs, one after the other.
class IIterator : public virtual lib::IInterface {
public:
    virtual bool HasNext() = 0;
    virtual api::TBbh Next() = 0;
    // Nothing in either iterator of the system.
    virtual void Idle() = 0;
};

// Over record numbers of the information table, read through a cursor of the information report.
class TRecNoIterator : public lib::TMyInterfacedObject, public IIterator {
public:
    // missingText: the message raised when a record cannot be reached.
    TRecNoIterator(TCreateKey key, const lib::TIntList& units, lib::TIntfPtr<api::IRpReportData> data,
                   const char* missingText);
    bool HasNext() override;
    api::TBbh Next() override;
    void Idle() override {}

private:
    std::vector<std::int32_t> m_units;
    std::size_t m_index = 0;
    lib::TIntfPtr<api::IRpReportData> m_data;
    const char* m_missingText;
};

// The iterator of the server data file, made with the task; "can not go to bookmark!".
class TBookmarkIterator : public TRecNoIterator {
public:
    TBookmarkIterator(TCreateKey key, const lib::TIntList& units, const lib::TIntfPtr<api::ITask>& task);
};

// The head values of a version 3.0 package.
struct TDataPackageHead3 {
    std::string Version;
    std::string Format;
    std::string Guid;
    std::string MajorVersion;
    std::string UserId;
    std::string UserName;
    std::string Caption;
    std::string Bbq;
    std::string BbhCount;
    std::string HeadText;  // every line between the ID line and "</head>", joined by CR LF
};

// Reads the head only: false when the first line is not "<head>" or the ID line is not the package ID.
// The stream is left after "</head>".
bool ReadDataPackageHead(lib::TStream& stream, TDataPackageHead3& head);
bool ReadDataPackageHeadFromFile(const std::string& fileName, TDataPackageHead3& head);

class TRpMakeDataPackage {
public:
    using THeadEvent = std::function<void(std::string& extraText)>;
    using TUnitEvent = std::function<void(std::string& id, std::string& name, std::string& bbq,
                                          std::string& btype, std::string& upid, bool& skip)>;
    using TReportFilterEvent = std::function<void(api::IRpReport& report, bool& skip)>;
    using TRowEvent = std::function<void(api::IRpReport& report, api::IRpReportData2& data, bool& skip)>;
    using TReportHeadEvent =
        std::function<void(api::IRpReport& report, const std::string& tagName, std::string& attrText)>;
    using TCellValueEvent = std::function<void(const std::string& bbq, const std::string& id,
                                               const std::string& btype, const std::string& reportName,
                                               const std::string& cellName, int index, std::string& value)>;

    TRpMakeDataPackage() = default;
    virtual ~TRpMakeDataPackage() = default;
    TRpMakeDataPackage(const TRpMakeDataPackage&) = delete;
    TRpMakeDataPackage& operator=(const TRpMakeDataPackage&) = delete;

    lib::TIntfPtr<lib::IProgress> Progress;
    lib::TIntfPtr<api::ITask> Task;
    std::int64_t UnitCount = 0;
    lib::TIntfPtr<IIterator> Iterator;
    bool Compress = true;
    bool UseDisplayValues = false;

    THeadEvent OnHead;
    TUnitEvent OnUnit;
    TReportFilterEvent OnReportFilter;
    TRowEvent OnRow;
    TReportHeadEvent OnReportHead;
    TCellValueEvent OnCellValue;

    // Writes the package under a temporary name and gives it the file name (a Linux path whose folder
    // exists) only when it is complete: a failed or cancelled write leaves an older file as it was.
    void SaveToFile(const std::string& fileName);
    // Raises "没有数据被打包!" after the whole package is written when no unit was packed.
    void SaveToStream(lib::TStream& stream);

    std::int64_t PackedCount() const noexcept { return m_packed; }

protected:
    // The head values as CR LF separated name=value lines: guid, majorVersion, userid, username, caption,
    // bbq.
    virtual std::string GetHeadValues();

private:
    // Read once per package: the writer asks for them at every value of every unit.
    struct TReportFields {
        std::string reportName;
        std::vector<char> types;
        std::vector<int> widths;
        std::vector<std::string> names;  // the cells' field names
        bool shown = false;              // the values shown rather than stored
    };

    void WriteHead(TLineWriter& out);
    void WriteStructure(TLineWriter& out);
    void WriteUnit(TLineWriter& out, const api::TBbh& unit);
    void WriteFixedReport(TLineWriter& out, api::IRpReport& report, std::size_t reportIndex,
                          const api::TBbh& unit);
    void WriteListReport(TLineWriter& out, api::IRpReport& report, std::size_t reportIndex,
                         const api::TBbh& unit);
    std::string ReportLine(api::IRpReport& report, std::string attrText);
    std::string FieldValue(api::IRpReportData& data, std::size_t reportIndex, int field, const api::TBbh& unit);
    bool Skipped(api::IRpReport& report);
    void Message(const std::string& text);
    void CheckCancel();

    std::vector<lib::TIntfPtr<api::IRpReport>> m_reports;  // by report index; empty where filtered out
    std::vector<TReportFields> m_fields;
    lib::TIntfPtr<api::IRpReportData> m_xxbData;
    std::string m_bbq;
    std::int64_t m_packed = 0;
};

}  // namespace qs::packages
