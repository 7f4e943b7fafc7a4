// The start-up request of the program, read from its command line (or received from another running copy)
// and applied once by the main window: a task or package to open, and the period and unit to show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::shell {

struct TAppParam {
    std::string FileName;       // a task folder, task file or task package; empty when none
    std::string Bbq;            // the report period to select after opening
    std::string Bbh;            // the report unit to locate after opening
    std::string Btype;          // "0" base unit, "9" summary unit
    std::string PackageFolder;  // for a package: where its task is to be saved
    bool operator==(const TAppParam&) const = default;
};

struct TCommandLine {
    TAppParam Param;
    // "testloadqzw" package folder: unpack and load the package once, then end without a window.
    bool TestLoad = false;
    std::string TestPackage, TestFolder;
};

// The arguments after the program's name. The first names a task folder (ending ".QVF", holding
// "TASK.PRJ"), the task file itself, or a package (".QZW"), in any letter case: it is kept resolved to the
// name on disk, and anything else is dropped. For a task the second argument holds "bbq=", "bbh=" and
// "btype=" lines (CR LF between them); for a package it is the folder to save the task in.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// The folder the test load unpacks into: the package's name with ".QVF" in place of its extension, below
// folder.
std::string TestLoadTarget(std::string_view package, std::string_view folder);

// The window title: system.cfg "MainCaption", or the product's own title.
std::string MainTitle();

}  // namespace qs::shell
