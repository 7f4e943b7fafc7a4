// The independent readers of the unit tests (dbfread): a dataset folder's report tables and a unit list.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace qs::test {

// "TABLE BBQ|USERID|BTYPE" -> the record lines of that key (field=value;...).
using TRowsByKey = std::map<std::string, std::multiset<std::string>>;

inline std::string RunUnitsReader(const std::string& script, const std::string& path)
{
    std::string out;
    EXPECT_EQ(RunProgram({"/usr/bin/python3", std::string(QS_SOURCE_DIR) + script, path}, out), 0) << out;
    return out;
}

inline TRowsByKey ReadDatasetFolder(const std::string& folder)
{
    TRowsByKey rows;
    std::istringstream in(RunUnitsReader("/tests/units/datasets/tools/dataset_read.py", folder));
    for (std::string line; std::getline(in, line);) {
        const auto t1 = line.find('\t');
        const auto t2 = line.find('\t', t1 + 1);
        if (t1 == std::string::npos || t2 == std::string::npos) {
            ADD_FAILURE() << "unexpected line: " << line;
            continue;
        }
        rows[line.substr(0, t1) + " " + line.substr(t1 + 1, t2 - t1 - 1)].insert(line.substr(t2 + 1));
    }
    return rows;
}

// The rows once base unit from became to, in every period or only in bbq: a table and period where to
// already had rows keep both.
inline TRowsByKey MovedRows(const TRowsByKey& before, const std::string& from, const std::string& to,
                            const std::string& bbq = "")
{
    TRowsByKey after;
    for (const auto& [key, lines] : before) {
        const auto space = key.find(' ');
        const auto bar = key.find('|');
        const std::string id = key.substr(bar + 1, key.rfind('|') - bar - 1);
        const std::string target = key.substr(0, bar + 1) + to + key.substr(key.rfind('|'));
        const bool inPeriod = bbq.empty() || key.substr(space + 1, bar - space - 1) == bbq;
        if (id != from || !inPeriod || key.substr(key.rfind('|')) != "|0" || before.count(target)) {
            after[key].insert(lines.begin(), lines.end());
            continue;
        }
        for (std::string line : lines) {
            line.replace(line.find("USERID=" + from), 7 + from.size(), "USERID=" + to);
            after[target].insert(line);
        }
    }
    return after;
}

// The live units of a list: code, kind, upper code, name, expected count.
inline std::vector<std::vector<std::string>> ReadUnitListFile(const std::string& file)
{
    std::vector<std::vector<std::string>> units;
    std::istringstream in(RunUnitsReader("/tests/units/tools/userlist_read.py", file));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string>& cells = units.emplace_back();
        std::istringstream parts(line);
        for (std::string cell; std::getline(parts, cell, '\t');) cells.push_back(cell);
        cells.resize(5);
    }
    return units;
}

}  // namespace qs::test
