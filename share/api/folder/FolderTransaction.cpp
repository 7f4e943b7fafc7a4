/*
 * Put, Copy and Remove each go through StepFor, which keeps one step per target in the order
 * targets were first staged. Put and Copy make the missing parent folders and write the new
 * content under a free name from StagedName. Commit walks the steps in order: it moves each
 * existing target to a saved name, renames the staged file into place, and marks the step placed.
 * On an exception, Rollback restores the saved files from the failing step back to the first. The
 * steps, the folders made and the committed flag are the only shared state; staging after a commit
 * throws, and the destructor discards everything when Commit never finished.
 */
#include "share/api/folder/FolderTransaction.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "lib/Stream.h"
#include "platform/base/Error.h"

namespace qs::api {

namespace stdfs = std::filesystem;

namespace {

[[noreturn]] void CannotCreate(const std::string& target, const std::string& reason)
{
    // The reason, when given, follows the target after one space.
    throw qs::Exception("can not create file :" + target + (reason.empty() ? "" : " " + reason));
}

bool PathExists(const std::string& path)
{
    std::error_code ec;
    // symlink_status counts a dangling link as existing; a status that cannot be read gives false.
    return stdfs::exists(stdfs::symlink_status(path, ec));
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // "/a/b/c" gives "/a/b", while "/a" and "c" give an empty string, which stops MakeFolders.
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace

TFolderTransaction::~TFolderTransaction()
{
    if (!m_committed) Discard();
}

std::string TFolderTransaction::StagedName(const std::string& target) const
{
    // Beside the target, so that the final rename stays on one file system.
    for (int n = 1;; ++n) {
        // For example, "x.txt" gives "x.txt.~qs1", or the next number free on disk and unused by
        // any step's staged or saved name.
        std::string name = target + ".~qs" + std::to_string(n);
        if (PathExists(name)) continue;
        bool taken = false;
        for (const TStep& step : m_steps) taken = taken || step.Staged == name || step.Saved == name;
        if (!taken) return name;
    }
}

TFolderTransaction::TStep& TFolderTransaction::StepFor(const std::string& target)
{
    if (m_committed) throw qs::Exception("the folder transaction is already committed");
    std::error_code ec;
    if (stdfs::is_directory(target, ec)) CannotCreate(target, "(a folder of that name exists)");
    for (TStep& step : m_steps)
        if (step.Target == target) {
            // Staging a target again drops its earlier staged file and removal flag, so the later
            // change wins but keeps the step's original place in the commit order.
            if (!step.Staged.empty()) stdfs::remove(step.Staged, ec);
            step.Staged.clear();
            step.Removal = false;
            return step;
        }
    m_steps.push_back({target, {}, {}, false, false});
    return m_steps.back();
}

void TFolderTransaction::MakeFolders(const std::string& folder)
{
    if (folder.empty()) return;
    std::error_code ec;
    if (stdfs::is_directory(folder, ec)) return;
    // Parents are made first. Each folder made is recorded so that Discard can remove it, deepest
    // first.
    MakeFolders(ParentOf(folder));
    if (!stdfs::create_directory(folder, ec) && !stdfs::is_directory(folder))
        CannotCreate(folder, ec.message());
    m_madeFolders.push_back(folder);
}

void TFolderTransaction::Put(const std::string& target, std::string_view bytes)
{
    TStep& step = StepFor(target);
    MakeFolders(ParentOf(target));
    const std::string staged = StagedName(target);
    try {
        lib::WriteStringToFile(staged, bytes);
    } catch (const std::exception& e) {
        std::error_code ignored;
        // A partly written staged file is removed before the error is raised.
        stdfs::remove(staged, ignored);
        CannotCreate(target, e.what());
    }
    step.Staged = staged;
}

void TFolderTransaction::Copy(const std::string& source, const std::string& target)
{
    TStep& step = StepFor(target);
    MakeFolders(ParentOf(target));
    const std::string staged = StagedName(target);
    std::error_code ec;
    // The source must be a regular file; copy_file without options fails on an existing staged
    // name, which StagedName avoids.
    if (!stdfs::is_regular_file(source, ec) || !stdfs::copy_file(source, staged, ec)) {
        std::error_code ignored;
        stdfs::remove(staged, ignored);
        CannotCreate(target, "(from " + source + (ec ? ": " + ec.message() : "") + ")");
    }
    step.Staged = staged;
}

void TFolderTransaction::Remove(const std::string& target)
{
    const bool staged =
        std::any_of(m_steps.begin(), m_steps.end(), [&](const TStep& step) { return step.Target == target; });
    // Nothing is recorded for a target that is neither staged nor on disk. A target staged earlier
    // loses its staged content and becomes a removal.
    if (!staged && !PathExists(target)) return;
    StepFor(target).Removal = true;
}

void TFolderTransaction::Commit()
{
    if (m_committed) return;
    std::size_t i = 0;
    try {
        for (; i < m_steps.size(); ++i) {
            TStep& step = m_steps[i];
            if (BeforeStep) BeforeStep(i);
            // A removal has nothing staged, so moving the old target aside is its whole step; the
            // saved copy is deleted after the commit.
            if (PathExists(step.Target)) {
                step.Saved = StagedName(step.Target);
                stdfs::rename(step.Target, step.Saved);
            }
            if (!step.Staged.empty()) {
                stdfs::rename(step.Staged, step.Target);
                step.Staged.clear();
            }
            step.Placed = true;
        }
    } catch (const std::exception& e) {
        const std::string target = m_steps[i].Target;
        const bool removal = m_steps[i].Removal;
        // Target and Removal are taken before Rollback. A qs::Exception, such as one from
        // BeforeStep, passes on unchanged; others are wrapped as a delete or create failure.
        Rollback(i);
        if (dynamic_cast<const qs::Exception*>(&e)) throw;
        if (removal) throw qs::Exception("can not delete file :" + target + " " + e.what());
        CannotCreate(target, e.what());
    }
    // Set only after every step succeeds. After a failure the destructor still runs Discard, which
    // removes the staged files of the later steps.
    m_committed = true;
    // The old files are no longer needed; one that cannot be removed only costs space.
    std::error_code ignored;
    for (const TStep& step : m_steps)
        if (!step.Saved.empty()) stdfs::remove(step.Saved, ignored);
}

void TFolderTransaction::Rollback(std::size_t failed)
{
    std::error_code ignored;
    // Visits failed down to 0, so failed=2 visits 2, 1, 0. The failing step is included because it
    // may already have moved its target aside. It is not marked placed, so only its saved file
    // goes back.
    for (std::size_t j = failed + 1; j-- > 0;) {
        TStep& step = m_steps[j];
        if (step.Placed && PathExists(step.Target)) stdfs::remove(step.Target, ignored);
        if (!step.Saved.empty()) stdfs::rename(step.Saved, step.Target, ignored);
        step.Saved.clear();
        step.Placed = false;
    }
}

void TFolderTransaction::Discard()
{
    std::error_code ignored;
    for (const TStep& step : m_steps)
        if (!step.Staged.empty()) stdfs::remove(step.Staged, ignored);
    m_steps.clear();
    // Only folders that are still empty: nothing else was put in them.
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
        if (stdfs::is_empty(*it, ignored)) stdfs::remove(*it, ignored);
    m_madeFolders.clear();
}

}  // namespace qs::api
