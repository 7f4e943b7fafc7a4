// Runs the index reader of Perl's XBase module (tools/cdx_dump.pl) over a file our engine wrote.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qs::test {

struct PerlEntry {
    std::string tag;
    std::string key;  // as the module gives it: character keys without their trailing blanks
    std::uint32_t recno = 0;
    bool operator==(const PerlEntry&) const = default;
};

// Every tag's entries in the module's order; `types` lists "TAG=N" for tags with number keys.
std::vector<PerlEntry> PerlDump(const std::string& cdxPath, const std::vector<std::string>& types = {});

// The records that the module's seek finds for a prefix of a character tag.
std::vector<std::uint32_t> PerlSeek(const std::string& cdxPath, const std::string& tag,
                                    const std::string& prefix);

}  // namespace qs::test
