// Code tables: a table file (fixed-width or indented, by the input's first byte) with its options file
// (the input after a NUL, when there is one), every code looked up and walked as a tree.
#include "share/api/storage/Code.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

Seeds MakeSeeds()
{
    // Written by hand in the layout the code-table tools write: the first byte picks fixed (0) or
    // indented (1).
    return {
        {"fixed", std::string("\0", 1) + "01 农业\r\n0101 种植\r\n0102 养殖\r\n02 工业\r\n"},
        {"indented", std::string("\1", 1) + "01 农业\r\n  0101 种植\r\n  0102 养殖\r\n02 工业\r\n"},
        {"options", std::string("\0", 1) + "01 a\r\n" + std::string("\0", 1) +
                        "code.condition=x>0\r\ncode.sumconditionhzexp=\\r\r\n"},
    };
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    if (size == 0) return 0;
    static const auto dir = fuzz::FreshDir("code");
    const std::string_view rest = fuzz::AsText(data + 1, size - 1);
    const std::size_t nul = rest.find('\0');
    fuzz::WriteBytes(dir / "HY.COD", rest.substr(0, nul));
    std::error_code ec;
    std::filesystem::remove(dir / "HY.CO$", ec);
    if (nul != std::string_view::npos) fuzz::WriteBytes(dir / "HY.CO$", rest.substr(nul + 1));
    try {
        api::TCode code;
        code.LoadFromFile((dir / "HY.COD").string(), (data[0] & 1) != 0);
        std::vector<std::string> list;
        code.ListCodes(list, 1, true);
        code.ListSubtree("", list, true);
        for (int i = 0; i < code.GetCount(); ++i) {
            const std::string c = code.GetCode(i);
            (void)code.GetFieldByIndex(i, 0);
            (void)code.GetFieldByIndex(i, 2);
            (void)code.GetParentIndex(i);
            (void)code.GetFirstChildIndex(i);
            (void)code.GetNextSiblingIndex(i);
            (void)code.GetIndexLevel(i);
            (void)code.IsLeafIndex(i);
            (void)code.FindCodeIndex(c);
            (void)code.GetParentCode(c);
            (void)code.GetCodeLevel(c);
            (void)code.IsTopCode(c);
            code.ListSubtree(c, list, false);
            const std::string name = code.GetFieldByIndex(i, 1);
            (void)code.FindCodeByField(name, 1);
            for (int mode = 0; mode < 4; ++mode) (void)code.ResolveCodeInput(name, 1, mode);
        }
        (void)code.CodesOfFieldList("a,b,,", nullptr, 1);
    } catch (const Exception&) {
    }
    return 0;
}
