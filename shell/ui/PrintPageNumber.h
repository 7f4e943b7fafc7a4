// "打印页码": the first page number of a print, asked when the task numbers pages on each print.
#pragma once

#include <QDialog>

class QSpinBox;

namespace qs::shell::ui {

class TfmPageNumber : public QDialog {
public:
    // The spin field from 1 to 10000 starts at page (below 1 shown as 1).
    explicit TfmPageNumber(int page, QWidget* parent = nullptr);
    QSpinBox& Page() const { return *m_page; }

private:
    QSpinBox* m_page = nullptr;
};

// True with page set to the field on "确定"; false on "取消".
bool AskStartPageNumber(int& page);

}  // namespace qs::shell::ui
