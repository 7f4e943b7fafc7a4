// Piece files of a split package: the head, the data, and a merge of the piece into a package.
#include "tests/fuzz/FuzzSupport.h"
#include "transport/SplitPackage.h"

namespace qs::fuzz {

// The first two seeds are pieces that Split writes for a ten-byte file, so their head and data
// have the form the reader expects. The third is a piece whose head gives size=100 and totalsize=3
// while only two data bytes follow.
Seeds MakeSeeds()
{
    const auto dir = FreshDir("seeds");
    WriteBytes(dir / "pkg", "abcdefghij");
    transport::TTotalPackage total("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", 6, (dir / "pkg").string(),
                                   dir.string());
    total.Split(nullptr);
    return {{"piece0", ReadBytes(total.PiecePath(0))},
            {"piece1", ReadBytes(total.PiecePath(1))},
            {"short", "<head>\nsize=100\ntotalsize=3\n</head>\n<data>\nab"}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    // Static so the folder is made once per process and reused by every input.
    static const auto dir = fuzz::FreshDir("piece");
    static const std::string guid = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
    try {
        // A fresh one-piece package per input; the input bytes become its piece 0.
        transport::TTotalPackage total(guid, 1 << 20, (dir / "out").string(), dir.string());
        fuzz::WriteBytes(total.PiecePath(0), fuzz::AsText(data, size));
        transport::TSplitPackage piece(total.PiecePath(0));
        piece.LoadFromFile();
        // The count and total size come from the piece's own head, so whatever sizes the input
        // claims reach Merge unchecked.
        total.count = 1;
        total.totalSize = piece.totalsize;
        total.Merge(nullptr);
    } catch (const Exception&) {
    }
    return 0;
}
