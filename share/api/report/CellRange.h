// A cell range of the report model: first column, first row, row count, column count.
#pragma once

namespace qs::api {

struct TCellRange {
    int col = 0, row = 0, rowCount = 0, colCount = 0;
    bool operator==(const TCellRange&) const = default;
};

}  // namespace qs::api
