// The task book the window tests open their tasks in.
#pragma once

#include "share/api/task/Task.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QWidget>

#include <memory>
#include <string>

namespace qs::test {

// A task book of 700 x 400 pixels over the task, on the screen when shown.
inline std::unique_ptr<workbook::TTaskBook> MakeTestBook(api::TTask& task, bool shown)
{
    auto book = std::make_unique<workbook::TTaskBook>(nullptr);
    book->GetHandle()->resize(700, 400);
    if (shown) book->GetHandle()->show();
    book->SetTask(&task);
    return book;
}

// The report's sheet, opened when needed and made the active one.
inline workbook::TRpSheet& ShowBookSheet(workbook::TTaskBook& book, api::TTask& task, const std::string& report)
{
    workbook::TRpSheet* sheet = book.FindBookSheet(*task.FindReport(report), true);
    book.ActivateSheet(*sheet);
    return *sheet;
}

}  // namespace qs::test
