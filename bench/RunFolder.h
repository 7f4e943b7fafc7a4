// The private folder of a bench run: a folder named after the bench in a private folder of the system's
// temporary folder ($TMPDIR), "/" at its end. It goes, with everything in it, when the program ends:
// - after main returns or std::exit is called, once the static objects made after the first run folder are
//   gone (the worlds whose tasks write their settings files as they close), so nothing is written after it;
// - when the run fails with an exception that ends the program (std::terminate), before it aborts.
#pragma once

#include "lib/FolderOps.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qs::bench {

namespace detail {

struct TRunFolders {
    std::vector<std::unique_ptr<lib::TPrivateTempFolder>> Folders;
    std::terminate_handler Previous = nullptr;
};

// Made at the first run folder and so gone after the static objects whose making asked for one.
inline TRunFolders& RunFolders()
{
    static TRunFolders folders;
    return folders;
}

}  // namespace detail

inline std::string MakeRunFolder(const std::string& bench)
{
    detail::TRunFolders& kept = detail::RunFolders();
    if (kept.Folders.empty())
        kept.Previous = std::set_terminate([] {
            std::terminate_handler previous = detail::RunFolders().Previous;
            detail::RunFolders().Folders.clear();
            if (previous) previous();
            std::abort();
        });
    kept.Folders.push_back(std::make_unique<lib::TPrivateTempFolder>());
    const std::string folder = kept.Folders.back()->Path() + bench + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace qs::bench
