// The update scripts kept in a task folder: "_Resource\source\" holds the scripts whose destination is
// this task, "_Resource\dest\" those whose source it is, one file per other task version, named after that
// version's main version and ".script".
#pragma once

#include "units/scripts/UpdateScript.h"

#include <string>
#include <utility>
#include <vector>

namespace qs::units::scripts {

class TTaskScripts {
public:
    // Lists the readable "*.script" files (any case) of both folders, in name order.
    void Load(const std::string& taskPath);

    int SourceCount() const { return static_cast<int>(SourceFiles.size()); }
    int DestCount() const { return static_cast<int>(DestFiles.size()); }
    const TUpdateScriptHeader& GetSourceHeader(int i) const
    {
        return SourceHeaders.at(static_cast<std::size_t>(i));
    }
    const TUpdateScriptHeader& GetDestHeader(int i) const
    {
        return DestHeaders.at(static_cast<std::size_t>(i));
    }

    bool HasSourceScript(const std::string& guid, const std::string& majorVersion) const;
    std::string FindSourceScriptFile(const std::string& guid, const std::string& majorVersion) const;
    bool HasDestScript(const std::string& guid, const std::string& majorVersion) const;
    std::string FindDestScriptFile(const std::string& guid, const std::string& majorVersion) const;

    // Copies the script into both registered tasks of its header (older copies of the pair deleted first).
    static void InstallScript(const std::string& fileName);
    void DeleteSourceScript(int i);
    void DeleteDestScript(int i);
    // Deletes the pair's scripts in the destination's "source" and the source's "dest" folder.
    static void DeletePairScripts(const TUpdateScriptHeader& header);

    std::string TaskPath;
    std::vector<TUpdateScriptHeader> SourceHeaders;
    std::vector<std::string> SourceFiles;
    std::vector<TUpdateScriptHeader> DestHeaders;
    std::vector<std::string> DestFiles;
};

// The script folders of a task folder ("source" or "dest"), ending with "/"; nothing is created.
std::string ScriptFolder(const std::string& taskPath, const std::string& kind);
// The script files of a folder, in name order.
std::vector<std::string> ListScriptFiles(const std::string& folder);
// A main version read from a script must be usable as a file name of its own.
void CheckScriptFileName(const std::string& name);

}  // namespace qs::units::scripts

namespace qs::units::scripts {

// One line of the main window's lists of related-task scripts.
struct TRelatedScript {
    std::string Caption;  // the related task's caption; empty when the header cannot be read
    std::string ScriptPath;
    bool Readable = false;    // the script's header could be read
    bool TaskExists = false;  // the related task's "TASK.PRJ" exists
};

// The scripts of the folder (no sub-folders) in name order; targetSide: the related task is the script's
// destination (the scripts of "_Resource\dest\"), else its source.
std::vector<TRelatedScript> ListRelatedTaskScripts(const std::string& folder, bool targetSide);

// The unit pairs of carrying the selected units (code, BTYPE) of one period over into another task: one
// selected unit goes into the base-unit record of the same code, several keep their BTYPEs.
std::string CarryOverUnitPairs(const std::vector<std::pair<std::string, std::string>>& units);

// Pairs the reports by name and the cells as mode says (0 numbers, 1 names, 2 field names) and installs the
// script for the two tasks in both registered task folders, complete or not.
void DefineRelationAutomatically(api::TTask& source, api::TTask& dest, int cellMode);

}  // namespace qs::units::scripts
