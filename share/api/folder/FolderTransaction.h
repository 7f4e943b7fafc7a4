// Changes to the files of a folder that take effect together or not at all.
//
// Every change is staged first: new contents are written beside their targets under temporary names,
// so that a failure while staging (a source that cannot be read, a full disk) leaves every target as it
// was. Commit then swaps the staged files in by renames, moving each replaced or removed file aside
// first; when one step fails, the steps already made are undone in reverse order and the error passes
// on. A transaction that goes without a commit removes what it staged and the folders it made.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {

class TFolderTransaction {
public:
    TFolderTransaction() = default;
    ~TFolderTransaction();
    TFolderTransaction(const TFolderTransaction&) = delete;
    TFolderTransaction& operator=(const TFolderTransaction&) = delete;

    // The bytes become target's content (a Linux path; its missing folders are made now). Raises
    // "can not create file :" + target when it cannot be staged, also when target is a folder.
    void Put(const std::string& target, std::string_view bytes);
    // A copy of the file source becomes target's content.
    void Copy(const std::string& source, const std::string& target);
    // target goes away (nothing happens to a target that does not exist).
    void Remove(const std::string& target);

    // Puts every staged change in place in the order staged; a target staged twice takes the later one.
    void Commit();
    std::size_t StepCount() const { return m_steps.size(); }

    // Called before each commit step with its index; an exception from it fails that step. Lets a caller
    // watch a long commit.
    std::function<void(std::size_t step)> BeforeStep;

private:
    struct TStep {
        std::string Target;
        std::string Staged;  // empty for a removal
        std::string Saved;   // where the old target was moved while committing
        bool Placed = false;
        bool Removal = false;
    };
    TStep& StepFor(const std::string& target);
    std::string StagedName(const std::string& target) const;
    void MakeFolders(const std::string& folder);
    void Rollback(std::size_t done);
    void Discard();

    std::vector<TStep> m_steps;
    std::vector<std::string> m_madeFolders;  // in the order made
    bool m_committed = false;
};

}  // namespace qs::api
