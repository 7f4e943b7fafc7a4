// SQLite in memory, the independent peer that computes what the analysis tests expect.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/base/Error.h"

namespace qs::analysis::test {

// Owns one SQLite connection for the object's lifetime; copying is deleted so no two objects close
// the same handle.
class Sql {
public:
    Sql() { sqlite3_open(":memory:", &m_db); }
    ~Sql() { sqlite3_close(m_db); }
    Sql(const Sql&) = delete;
    Sql& operator=(const Sql&) = delete;
    void Exec(const std::string& sql)
    {
        char* error = nullptr;
        // sqlite3_exec runs every statement in the string; on failure the SQLite message, or "?"
        // if none was given, is joined with the SQL and thrown, after freeing the message SQLite
        // allocated.
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw Exception(text + ": " + sql);
        }
    }
    // The rows of a query, columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw Exception(sqlite3_errmsg(m_db));
        std::vector<std::string> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (c) row += "|";
                const unsigned char* t = sqlite3_column_text(stmt, c);
                // A NULL column reads as empty text, so NULL and '' look alike: a row (1, NULL,
                // 'x') becomes "1||x".
                row += t ? reinterpret_cast<const char*>(t) : "";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    // Parses the first row's joined text, so it suits single-column queries; no rows throws
    // std::out_of_range from at(0), and non-numeric text makes std::stod throw.
    double Number(const std::string& sql) { return std::stod(Rows(sql).at(0)); }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace qs::analysis::test
