// "info.txt" of an interrupted upload: listing the resume folders, describing one, reading its numbers.
#include "lib/StringMap.h"
#include "tests/fuzz/FuzzSupport.h"
#include "transport/ContinueUpload.h"

namespace qs::fuzz {

// A full info.txt with CRLF line ends, and a short one with LF line ends and non-ASCII bytes in
// bbq.
Seeds MakeSeeds()
{
    return {{"info.txt",
             "bbq=2024----\r\ndataset=ds\r\ndatafilemaxsize=1000\r\ndatetime=2026-01-02 03:04:05\r\n"
             "guid={0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\r\nserver.loginid=U1\r\n"
             "server.serverurl=http://h/\r\ntaskid={G}.2\r\ntotal=4\r\n"},
            {"gbk.txt", "taskid={G}.2\nbbq=\xB1\xA8\xB1\xED\n"}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    static const auto dir = fuzz::FreshDir("resume");
    // The GUID-named resume folder is made once per process; the static bool exists only to run
    // that call once.
    static const bool made =
        std::filesystem::create_directories(dir / "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    (void)made;
    try {
        // The input becomes the info.txt of the one resume folder, so listing with task id {G}.2
        // has a folder to read.
        fuzz::WriteBytes(dir / "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" / "info.txt", fuzz::AsText(data, size));
        const transport::TContinueUploadDataObject folders("{G}.2", dir.string());
        // Each listed folder is described, so its info goes through the description code as well
        // as through the listing.
        for (int i = 0; i < folders.Count(); ++i)
            (void)transport::TContinueUploadDataObject::Describe(folders.GetInfo(i));
        lib::TStringMap info;
        // The same file read directly as name=value pairs, so a malformed total or taskid reaches
        // the number and task-id readers.
        info.LoadFromFile((dir / "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}" / "info.txt").string());
        (void)info.ReadInteger("total", 0);
        std::string guid, major;
        // A missing taskid gives an empty string to SplitTaskId.
        transport::SplitTaskId(info.ReadString("taskid", ""), guid, major);
    } catch (const Exception&) {
    }
    return 0;
}
