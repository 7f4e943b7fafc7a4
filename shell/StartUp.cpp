/*
 * Turns the program's argument list into a start-up request, and supplies the test-load target
 * folder and the window title. ParseCommandLine reads at most two arguments. The first decides
 * whether anything is opened, by testing for the test-load word, a package name or a task. The
 * second then carries either the package's save folder or the period and unit options.
 */
#include "shell/StartUp.h"

#include "lib/OptionText.h"
#include "lib/SysConfig.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/folder/TaskFolder.h"

namespace qs::shell {

namespace {

// Trims only spaces, and only on the right; a string of nothing but spaces becomes empty.
std::string RightTrimBlanks(std::string_view s)
{
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    TCommandLine line;
    if (args.empty()) return line;
    const std::string first = RightTrimBlanks(args[0]);
    // Setting the test-load flag does not end the parse: the same first argument is still tested
    // below as a package or a task.
    if (enc::AsciiLower(first) == "testloadqzw") {
        line.TestLoad = true;
        line.TestPackage = args.size() > 1 ? args[1] : std::string();
        line.TestFolder = args.size() > 2 ? args[2] : std::string();
    }
    // Names are tested as the user typed them, in any letter case, and kept as they are on disk.
    const std::string upper = enc::AsciiUpper(first);
    // The test runs on the upper-cased copy, so "a.qzw" and "A.QZW" both count as packages.
    const bool package = EndsWith(upper, ".QZW");
    const bool task = api::IsTaskFolder(first) || api::IsTaskFileName(first);
    if (first.empty() || (!package && !task)) return line;
    line.Param.FileName = fs::Resolve(first);
    // With one argument, Bbq, Bbh, Btype and PackageFolder stay empty.
    if (args.size() < 2) return line;
    if (package) {
        line.Param.PackageFolder = RightTrimBlanks(args[1]);
    } else {
        line.Param.Bbq = lib::ReadOption(args[1], "bbq");
        line.Param.Bbh = lib::ReadOption(args[1], "bbh");
        line.Param.Btype = lib::ReadOption(args[1], "btype");
    }
    return line;
}

std::string TestLoadTarget(std::string_view package, std::string_view folder)
{
    const std::string slashed = fs::ToSlashes(package);
    // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole name is kept.
    // For example "a/pk.qzw" with folder "out" gives "out/pk.QVF".
    std::string name = slashed.substr(slashed.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    std::string target = fs::ToSlashes(folder);
    if (!target.empty() && target.back() != '/') target += '/';
    return target + name + ".QVF";
}

// The built-in title is used when system.cfg has no MainCaption.
std::string MainTitle() { return lib::SysConfig().ReadString("MainCaption", "Quillstack 报表数据采集"); }

}  // namespace qs::shell
