/*
 * Keeps the name of the start-up default printer in the program-wide App object and sends files to
 * CUPS's "lp". PrintStrings joins lines into a GBK temporary file, passes it to PrintFile and
 * removes the file afterwards.
 */
#include "lib/Printers.h"

#include <filesystem>

#include "lib/FileUtils.h"
#include "lib/Process.h"
#include "lib/Stream.h"
#include "lib/SysInfo.h"
#include "lib/Texts.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

namespace {

struct TStartupPrinter {
    std::string DefaultName;
};

}  // namespace

void RecordDefaultPrinterName(std::string name)
{
    // GetOrCreate adds the record on the first call, so recording works even before anything has
    // read the name.
    App::Instance().GetOrCreate<TStartupPrinter>().DefaultName = std::move(name);
}

std::string DefaultPrinterName()
{
    // The result is empty when there is no App or the name was never recorded.
    const TStartupPrinter* printer = App::Exists() ? App::Instance().Find<TStartupPrinter>() : nullptr;
    return printer ? printer->DefaultName : std::string();
}

void PrintFile(const std::string& fileName)
{
    const std::string lp = FindProgramOnPath("lp");
    if (lp.empty()) throw Exception(texts::kNoPrintSystem);
    // "lp" says nothing when it has queued the job (-s); anything it says is its refusal.
    const std::string said = RunAndCapture({lp, "-s", "--", LocalPath(fileName)});
    // Whatever lp printed becomes part of the error message.
    if (!said.empty()) throw Exception(texts::kPrintRefused + said);
}

void PrintStrings(const std::vector<std::string>& lines)
{
    if (lines.empty()) return;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    const std::string file = NewTempFileName(".Txt");
    WriteStringToFile(file, enc::Utf8ToGbk(text));
    // The destructor deletes the temporary file both when PrintFile returns and when it throws.
    // The error code keeps a failed removal from throwing out of the destructor. The reference is
    // valid because file is declared before remove and so outlives it.
    struct TRemove {
        const std::string& name;
        ~TRemove()
        {
            std::error_code ignored;
            std::filesystem::remove(name, ignored);
        }
    } remove{file};
    PrintFile(file);
}

}  // namespace qs::lib
