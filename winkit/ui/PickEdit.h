// The segmented code edit: TPickEdit is one field, a line edit whose drop-down list or tree opens under
// it, finds the typed text and fills the field with the picked code; TIpEdit is a row of up to ten
// fields that acts as one edit (its text is the fields' texts together; typing passes on to the next
// field when one is full; Backspace, Left and Right cross the fields). What the fields told their parent
// by window messages are callbacks here.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QTreeWidget;

namespace qs::winkit {

enum class TDropKind { None = 0, List = 1, Tree = 2 };

class TPickEdit : public QLineEdit {
public:
    explicit TPickEdit(QWidget* parent = nullptr);
    ~TPickEdit() override;

    // 0: no limit.
    void SetMaxLength(int length);
    int MaxLength() const { return m_maxLength; }
    // Makes the drop-down of that kind (once); the owner fills it when asked through OnDropDown.
    QListWidget* ListDropDown();
    QTreeWidget* TreeDropDown();
    QWidget* DropDown() const { return m_dropDown; }
    bool DropDownVisible() const;
    void ShowDropDown(bool show);
    void SetLeafOnly(bool leafOnly) { m_leafOnly = leafOnly; }
    // Where the drop-down opens, in screen coordinates.
    QRect DropDownPlace() const;

    // Asked before the drop-down opens (the owner fills it here); false keeps it closed.
    std::function<bool(TPickEdit& field, QWidget* dropDown)> OnDropDown;
    // An item was picked into the field.
    std::function<void(TPickEdit& field)> OnPicked;
    // Decides on a typed character: the text before and the text it would give.
    std::function<bool(const std::string& oldText, const std::string& newText, char32_t key)> KeyFilter;

    void PickFromList();
    // byMouse: only when an item is under the mouse; with LeafOnly a parent is not taken.
    void PickFromTree(bool byMouse = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Picked(const std::string& code);
    void Locate();
    void CloseWhenFocusLeft();
    template <class T>
    T* MakeDropDown();

    int m_maxLength = 0;
    bool m_leafOnly = false;
    QPointer<QWidget> m_dropDown;
    QPointer<QListWidget> m_list;
    QPointer<QTreeWidget> m_tree;
    QTimer m_timer;
};

class TIpEdit : public QWidget {
public:
    explicit TIpEdit(QWidget* parent = nullptr);

    // A new field at the right; nullptr when ten fields exist already.
    TPickEdit* AddField(int maxLength, bool readOnly = false, TDropKind drop = TDropKind::None);
    TPickEdit* Field(int number) const;  // 1-based; nullptr outside 1 .. Count
    int Count() const { return static_cast<int>(m_fields.size()); }
    void SetText(const std::string& text);
    std::string Text() const;
    // As wide as its fields side by side, as high as a field.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The field (1-based) asks whether its drop-down may open; the owner fills it here.
    std::function<bool(int field, QWidget* dropDown)> OnDropDown;
    std::function<void(int field)> OnPicked;
    std::function<void()> OnChange;
    // Enter and Escape in a field (the dialog closes on them).
    std::function<void(int key)> OnDialogKey;

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int IndexOf(const QObject* field) const;
    void Relayout();

    std::vector<TPickEdit*> m_fields;
};

}  // namespace qs::winkit
