// The indicator search's windows: the options dialog "指标搜索" (a remembered search text, the match and
// scope boxes) and the result window that runs the search, lists what it finds with the match in bold,
// can be stopped keeping what it found, and locates a found cell.
#pragma once

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ZbSearch.h"

class QCheckBox;
class QListWidget;
class QPushButton;

namespace qs::lib {
class TfmWait;
}
namespace qs::winkit {
class TRegComboBox;
}

namespace qs::analysis::ui {

class TfrmSearchOptions : public QDialog {
public:
    TfrmSearchOptions(const std::string& text, std::uint8_t flags, QWidget* parent = nullptr);
    // "开始": true with a text (the history is then saved); otherwise "必须要指定查找文字!" and the
    // dialog stays.
    bool TryAccept();
    std::string Text() const;
    std::uint8_t Flags() const;

    winkit::TRegComboBox* textBox;
    QCheckBox* wholeWordBox;
    QCheckBox* matchCaseBox;
    QCheckBox* basicBox;
    QCheckBox* analysisBox;
    QPushButton* startButton;
};

// The options dialog; false on "取消".
bool AskSearchOptions(std::string& text, std::uint8_t& flags, QWidget* owner = nullptr);

class TfrmSearchResult : public QWidget {
public:
    // locate shows a found cell (its sheet activated, the cell selected and marked).
    using TLocate = std::function<void(const TZbSearchHit&)>;
    TfrmSearchResult(api::TTask& task, TLocate locate, QWidget* parent = nullptr);
    ~TfrmSearchResult() override;

    // Runs the search, letting events through between cells (every 20 ms) and at each hit so that the
    // window can be closed (which stops the run, keeping what was found). Meanwhile the waiting window
    // "查找..." stands near the bottom right corner of the main window with the text, the place reached and
    // the number found; it goes when the run ends, however it ends. A full run that found nothing raises
    // "找不到\"" + text + "\"".
    void Run(const std::string& text, std::uint8_t flags);
    // The waiting window while a run goes on, else nullptr.
    lib::TfmWait* WaitWindow() const { return m_wait.get(); }
    bool Running() const { return m_running; }
    const std::vector<TZbSearchHit>& Hits() const { return m_hits; }
    // The entry drawn: the text before the match, the match in bold, the rest (HTML).
    static QString EntryHtml(const TZbSearchHit& hit, std::size_t matchLength);
    void LocateSelected();
    void ClearResults();
    // Asks "确定要停止搜索吗?" while running; true when the window may close (a run then stops).
    bool MayClose();
    // Stops a run without asking (its owner goes away).
    void Stop() { m_stop = true; }

    QListWidget* list;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowWaitWindow(const std::string& text);

    api::TTask& m_task;
    TLocate m_locate;
    std::unique_ptr<lib::TfmWait> m_wait;
    std::vector<TZbSearchHit> m_hits;
    bool m_running = false;
    bool m_stop = false;
};

}  // namespace qs::analysis::ui
