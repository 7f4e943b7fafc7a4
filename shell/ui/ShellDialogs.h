// The shell's small windows: the input box with a check, the working-folder settings, the find-and-replace
// window of the main window, the text viewer of audit result files and the about box (also the start-up
// picture).
#pragma once

#include "shell/SystemSetting.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace qs::shell::ui {

// ---- the input box ----

class TfmInputBox : public QDialog {
public:
    TfmInputBox(const std::string& caption, const std::string& prompt, const std::string& text,
                QWidget* parent = nullptr);
    QLineEdit& Edit() const { return *m_edit; }
    QPushButton& OkButton() const { return *m_ok; }
    // The trimmed text.
    std::string Text() const;
    // Runs before "确定" closes the box; what it raises is shown and the box stays open.
    std::function<void(const std::string& text)> OnCheck;

    void accept() override;

private:
    QLineEdit* m_edit;
    QPushButton* m_ok;
};

// The box shown modally: true with the trimmed text after "确定"; false (text emptied) after "取消".
bool InputBoxCheck(const std::string& caption, const std::string& prompt, const std::string& initial,
                   std::string& text, std::function<void(const std::string&)> onCheck = {});

// ---- the working folders ----

class TfmSystemSetting : public QDialog {
public:
    explicit TfmSystemSetting(const TSystemSetting& setting, QWidget* parent = nullptr);
    // The folder edits in the record's order (submitted data, audit results, packages, tasks).
    QLineEdit& Folder(int index) const { return *m_edits.at(static_cast<std::size_t>(index)); }
    // The "..." of a folder: a chosen folder goes into its edit.
    void Browse(int index);
    // The edits copied into the record.
    void Store(TSystemSetting& setting) const;

private:
    std::array<QLineEdit*, 4> m_edits{};
};

// "系统设置": true when confirmed; the record then holds the chosen folders, which go into system.cfg.
bool EditSystemSetting(TSystemSetting& setting, QWidget* parent = nullptr);

// ---- the find-and-replace window ----

// What a button of the find window asks for.
struct TFindOptions {
    bool FindNext = false;
    bool Replace = false;
    bool ReplaceAll = false;
    bool WholeWord = false;
    bool operator==(const TFindOptions&) const = default;
};

class TfmMyFindDialog : public QDialog {
public:
    explicit TfmMyFindDialog(QWidget* parent = nullptr);
    std::string FindText() const;
    std::string ReplaceText() const;
    QLineEdit& FindEdit() const { return *m_find; }
    QLineEdit& ReplaceEdit() const { return *m_replace; }
    QCheckBox& WholeWordBox() const { return *m_wholeWord; }
    QPushButton& FindButton() const { return *m_findNext; }
    QPushButton& ReplaceButton() const { return *m_replaceOne; }
    QPushButton& ReplaceAllButton() const { return *m_replaceAll; }

    std::function<void(const TFindOptions&)> OnFind;
    std::function<void(const TFindOptions&)> OnReplace;

private:
    void Fire(const std::function<void(const TFindOptions&)>& event, TFindOptions options) const;

    QLineEdit* m_find;
    QLineEdit* m_replace;
    QCheckBox* m_wholeWord;
    QPushButton* m_findNext;
    QPushButton* m_replaceOne;
    QPushButton* m_replaceAll;
};

// ---- the text viewer ----

class TfmViewText : public QDialog {
public:
    explicit TfmViewText(QWidget* parent = nullptr);
    // Shows the file's text (GBK on disk); a missing file leaves the view as it is.
    void LoadFile(const std::string& fileName);
    // "打开": another text file, looked for first in the audit results folder.
    void OpenOther();
    QPlainTextEdit& View() const { return *m_view; }

private:
    QPlainTextEdit* m_view;
};

// "审核信息" over the file, modally.
void ShowTextFile(const std::string& fileName, QWidget* parent = nullptr);

// ---- the about box ----

class TFmabout : public QDialog {
public:
    explicit TFmabout(QWidget* parent = nullptr);
    // Closes the box after 2 seconds once started (the start-up picture); off for the about box.
    QTimer& CloseTimer() const { return *m_timer; }
    bool HasPicture() const { return m_hasPicture; }
    // The program's version ("版本 0.1.0.0"), over the picture or on the plain box.
    QLabel* VersionLabel() const { return m_version; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QTimer* m_timer;
    QLabel* m_version;
    bool m_hasPicture = false;
};

// The about box, modally.
void ShowAboutBox(QWidget* parent = nullptr);

}  // namespace qs::shell::ui
