// The value object of a data cell. Its values, types, formats, input checks and property keys come with
// the data-cell work; here it is what the cells and reports hold and copy.
#pragma once

#include <memory>

namespace qs::api {

class TMainCell;

class TDataCell {
public:
    explicit TDataCell(TMainCell* mainCell) : MainCell(mainCell) {}
    virtual ~TDataCell() = default;
    TDataCell(const TDataCell&) = delete;
    TDataCell& operator=(const TDataCell&) = delete;

    // A copy of this data cell for another main cell.
    virtual std::unique_ptr<TDataCell> Clone(TMainCell* owner) const { return std::make_unique<TDataCell>(owner); }

    TMainCell* MainCell;
};

}  // namespace qs::api
