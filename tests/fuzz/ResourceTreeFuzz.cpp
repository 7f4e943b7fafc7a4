// The resource tree's readers over any file: the input is read as "DataManager1.Dat" and as the older
// "DataManager.Dat"; whatever was read is written back.
#include "shell/ResourceTree.h"
#include "tests/fuzz/FuzzSupport.h"

namespace qs::fuzz {

Seeds MakeSeeds()
{
    const auto dir = FreshDir("seeds");
    shell::TDataManager tree;
    shell::TResGroup& tasks = tree.Root(shell::kTasksRoot).AddGroup("任务");
    tasks.Nodes.push_back({"2024", "/t/Sales.QVF/"});
    tasks.AddGroup("子").Nodes.push_back({"2023", "/t/Old.QVF"});
    tree.Root(shell::kDocumentsRoot).AddGroup("组").Nodes.push_back({"说明", "/d/说明.txt"});
    tree.SaveToFile((dir / "tree.Dat").string());
    return {{"tree.dat", ReadBytes(dir / "tree.Dat")}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    static const auto dir = fuzz::FreshDir("resource_tree");
    fuzz::WriteBytes(dir / "in.Dat", fuzz::AsText(data, size));
    for (const bool legacy : {false, true}) {
        shell::TDataManager tree;
        try {
            if (legacy)
                tree.LoadLegacyFile((dir / "in.Dat").string());
            else
                tree.LoadFromFile((dir / "in.Dat").string());
            tree.SaveToFile((dir / "out.Dat").string());
        } catch (const Exception&) {
        }
    }
    return 0;
}
