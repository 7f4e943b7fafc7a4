// Bringing a new version of a task into an existing task folder (the upgrade from a task package).
//
// Every change to the destination is staged in one folder transaction and put in place only when all of
// them could be prepared, so a failure leaves the destination folder as it was.
#include <filesystem>
#include <fstream>
#include <vector>

#include "lib/AuditItem.h"
#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/Stream.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/folder/FolderTransaction.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/ScratchTask.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace tf = taskfolder;

namespace {

bool HasName(const std::vector<TReportItem>& list, const std::string& name)
{
    for (const TReportItem& item : list)
        if (enc::SameText(item.Name, name)) return true;
    return false;
}

class TTaskMerge {
public:
    TTaskMerge(const std::string& srcDir, const std::string& dstDir) : m_srcDir(srcDir), m_dstDir(dstDir) {}

    // Report names come from the task files: none may lead out of either folder.
    std::string ReportFile(const std::string& dir, const std::string& name) const
    {
        return fs::SafeJoin(dir, std::string(tf::kReports) + "\\" + name + std::string(tf::kReportExt));
    }

    // The source's report file over the destination's; a source file that cannot be read is left out.
    void CopyReport(const std::string& name)
    {
        const std::string source = ReportFile(m_srcDir, name);
        if (!fs::FileExists(source) || !std::ifstream(source, std::ios::binary)) return;
        m_changes.Copy(source, ReportFile(m_dstDir, name));
    }

    // A file as an object of the type writes it, starting from the destination's file so that what the
    // writer does not manage stays.
    template <class Write>
    void PutWritten(const std::string& target, Write write)
    {
        const std::string scratch = lib::NewTempFileName(std::filesystem::path(target).extension().string());
        struct TRemove {
            std::string file;
            ~TRemove()
            {
                std::error_code ignored;
                std::filesystem::remove(file, ignored);
            }
        } removeScratch{scratch};
        if (fs::FileExists(target)) std::filesystem::copy_file(target, scratch);
        write(scratch);
        m_changes.Put(target, lib::LoadFileToStr(scratch));
    }

    // Every file below the source's "_Resource" over the destination's, whatever the case of the names.
    void CopyResources()
    {
        const std::string source = fs::Resolve(m_srcDir, std::string(tf::kResource) + "\\");
        if (!fs::FolderExists(source)) return;
        std::vector<std::string> files;
        lib::ListFiles(source, files, "", true, false, true);
        for (const std::string& file : files) {
            const std::string relative = file.substr(source.size());
            m_changes.Copy(file, fs::SafeJoin(m_dstDir, std::string(tf::kResource) + "\\" + relative));
        }
    }

    TFolderTransaction& Changes() { return m_changes; }

private:
    std::string m_srcDir;
    std::string m_dstDir;
    TFolderTransaction m_changes;
};

std::string FolderPath(std::string_view dir)
{
    std::string path = fs::Resolve(dir);
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

void MergeTaskFolder(std::string_view srcDir, std::string_view dstDir, bool overwriteAnalysis)
{
    const std::string src = FolderPath(srcDir);
    const std::string dst = FolderPath(dstDir);
    TScratchTask from;
    TScratchTask to;
    TTask& source = from.task;
    TTask& target = to.task;
    source.LoadTaskFileOnly(fs::Resolve(src, tf::kTaskFile));
    target.LoadTaskFileOnly(fs::Resolve(dst, tf::kTaskFile));
    TTaskMerge merge(src, dst);

    for (const TReportItem& item : source.Reports) {
        if (!HasName(target.Reports, item.Name)) target.Reports.push_back({item.Name, NoOwned<TReport>()});
        merge.CopyReport(item.Name);
    }
    for (const TReportItem& item : source.AnalysisReports) {
        if (!HasName(target.AnalysisReports, item.Name)) {
            target.AnalysisReports.push_back({item.Name, NoOwned<TReport>()});
            merge.CopyReport(item.Name);
        } else if (overwriteAnalysis) {
            merge.CopyReport(item.Name);
        }
    }

    target.UserCodeAudit->Zz = source.UserCodeAudit->Zz;
    target.UpCodeAudit->Zz = source.UpCodeAudit->Zz;
    target.CopySettingsFrom(&source);
    target.RegInfo->BaseUserCondition = source.RegInfo->BaseUserCondition;
    target.UseridFormat = source.UseridFormat;
    for (const lib::TCalcItem& item : source.CalcItems)
        if (target.IndexOfCalcItem(item.Name) < 0) target.CalcItems.push_back(item);

    merge.PutWritten(fs::Resolve(dst, tf::kTaskIni),
                     [&](const std::string& file) { target.RegInfo->SaveToFile(file); });
    merge.PutWritten(fs::Resolve(dst, tf::kUserInfoIni),
                     [&](const std::string& file) { target.RegInfo->SaveUserInfo(file); });
    lib::TMemoryStream stream;
    target.WriteStream(stream);
    merge.Changes().Put(fs::Resolve(dst, tf::kTaskFile), stream.Bytes());
    // "reporttable.txt" is part of the resource tree.
    merge.CopyResources();
    merge.Changes().Commit();
}

}  // namespace qs::api
