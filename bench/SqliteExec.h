// The SQLite peers' statement runner: a statement that fails ends the benchmark with its message.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qs::bench {

inline void SqlExec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", error ? error : "?", sql.c_str());
        sqlite3_free(error);
        std::exit(1);
    }
}

}  // namespace qs::bench
