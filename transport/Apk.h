// Analysis-table packages (".APK"): analysis reports of one installation of a task carried to another,
// without their data. A "zipfile" archive whose comment is the header below (key=value lines sorted by key)
// and whose entries are "_Reports\" + name + ".rpf".
//
// A package from elsewhere is untrusted: it is read through TFileUnZip under caps, into a private temporary
// folder removed afterwards, and every report is checked before it joins the task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {
class IProgress;
}

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::transport {

inline constexpr std::string_view kApkId = "quillstack apk package";
inline constexpr std::string_view kApkExt = ".APK";

struct TApkHeader {
    std::string APKID;
    std::string GUID;
    std::string Mainversion;
    std::string SecondVersion;
    std::string TaskCaption;
    std::string TimeStamp;
    std::string RegId;
    std::string RegName;  // filled by the writer, not part of the header text
    std::string Note;
    std::string rpfs;    // the report names joined by ","
    std::string Fields;  // the "Fields" line and one line per report
};

// A report as the package describes it.
struct TApkReportInfo {
    int Kind = 0;
    std::string Group;
    std::string Name;
    std::string DetailName;
    std::string Alias;
};

// The comment of the package: the nine keys and the fields text as one map sorted by key.
std::string ApkHeaderToText(const TApkHeader& header);
// The nine keys of a header text, the rest as the fields text. Checks nothing.
TApkHeader ParseApkHeader(std::string_view text);
std::vector<TApkReportInfo> ReadApkReportInfos(const TApkHeader& header);
// One line per report kind (in order of first appearance): kind name + "(" + count + "):" and the names,
// each followed by ",", a new line indented under the label after every fifth; the last "," cut.
std::string ApkKindSummary(const std::vector<TApkReportInfo>& reports);
// What the load wizard tells of an opened package: who published it and when, how many reports of which
// kinds, and its note.
std::string ApkInfoText(const TApkHeader& header, const std::vector<TApkReportInfo>& reports);
// "basic", "planar", ...: the stored type of a type name; 0 for an unknown one.
int ApkTypeCodeOfName(std::string_view typeName);

// Writes the package of the reports named in header.rpfs (the wizard fills Note and rpfs; the rest is
// filled here). Refusals ("没有可以发布的报表", name + "不合法!", "不是分析报表!", "不能发布") come before
// any file is made; a failure leaves no package.
void PublishApk(api::TTask& task, TApkHeader& header, const std::string& fileName,
                lib::IProgress* reportProgress, lib::IProgress* fileProgress);

// What the loader does to the task book while it loads; nothing without one.
class IApkBook {
public:
    virtual ~IApkBook() = default;
    virtual void ShowInfoReport() {}
    virtual void ShowActiveSheet() {}
    virtual void CloseSheet(const std::string& /*name*/) {}
    virtual void OpenSheet(api::TReport& /*report*/) {}
};

// Answers of the two questions, as the loader counts them.
enum class TApkAnswer { Overwrite, Rename, Ignore, Stop };

class TLoadApk {
public:
    TLoadApk(api::TTask& task, std::string fileName, IApkBook* book = nullptr);
    TLoadApk(const TLoadApk&) = delete;
    TLoadApk& operator=(const TLoadApk&) = delete;

    // Reads and checks the header ("报表包文件(*.APK)不存在!", "不合法的报表包!") and the descriptions.
    void Open();
    // Loads the reports named in Header.rpfs. Stop ends the load silently (EAbort); reports loaded before
    // stay.
    void LoadReports();
    // One extracted report under its name: asks what to do when the task has one of that name, checks the
    // file, and adds or replaces the report. False when it was passed over.
    bool LoadReport(const std::string& file, const std::string& name);
    // A calculating report loaded from the file under the name with formula errors raised: an analysis
    // report whose analysis is valid; its error is raised.
    bool CheckReportFile(const std::string& file, const std::string& name);

    TApkHeader Header;
    std::vector<TApkReportInfo> Reports;
    std::vector<std::string> Names;  // the package's report names, renamed ones by their new names
    lib::IProgress* MessageProgress = nullptr;
    lib::IProgress* BarProgress = nullptr;
    std::size_t MaxEntries = 5000;
    std::int64_t MaxBytes = std::int64_t{512} << 20;

private:
    TApkAnswer Ask(bool analysis, const std::string& name);
    std::string RenamedName(const std::string& name) const;
    void Log(const std::string& text);

    api::TTask& m_task;
    std::string m_fileName;
    IApkBook* m_book;
    bool m_askOverwrite = true, m_askRename = true;
    TApkAnswer m_overwriteAnswer = TApkAnswer::Overwrite, m_renameAnswer = TApkAnswer::Rename;
};

}  // namespace qs::transport
