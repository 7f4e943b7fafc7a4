// Small controls of the kit: the combo box with a veto on selection changes, the date picker with
// eight-digit date texts, and the record navigator's bar of eight buttons.
#pragma once

#include "winkit/ui/Window.h"

#include <QPushButton>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QDateEdit;

namespace qs::winkit {

class TMyCombobox : public TWindow {
public:
    TMyCombobox(QWidget* parent, bool listOnly);

    static constexpr int MaxDropItems = 15;
    std::function<void(TMyCombobox& sender, int newIndex, bool& allow)> OnSelect;

    QComboBox& Combo() const;
    void AddItem(const std::string& text);
    void SetItems(const std::vector<std::string>& items);
    void Clear();
    int GetCount() const;
    std::string GetItemText(int index) const;  // "" out of range
    int GetItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    std::string GetText() const override;
    void SetText(const std::string& text) override;
    bool IsListOnly() const { return m_listOnly; }

protected:
    QWidget* CreateWnd(QWidget* parent) override;

private:
    bool m_listOnly;
    int m_itemIndex = -1;
    bool m_reverting = false;
};

class TDatePick : public TWindow {
public:
    explicit TDatePick(QWidget* parent);
    QDateEdit& Picker() const;
    // The date as eight digits, year month day.
    std::string GetDateText() const;
    // Missing or unreadable parts take today's.
    void SetDateText(const std::string& text);

protected:
    QWidget* CreateWnd(QWidget* parent) override;
};

class TNavigator : public TWindow {
public:
    explicit TNavigator(QWidget* parent);
    // Bit i shows button i.
    void SetVisibleButtons(std::uint32_t buttons);
    std::uint32_t GetVisibleButtons() const { return m_visible; }
    QPushButton* Button(int index) const { return m_buttons[static_cast<std::size_t>(index)]; }
    std::function<void(TNavigator& sender, int index)> OnClick;

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    bool WindowEvent(QEvent& event) override;

private:
    void Layout();
    std::uint32_t m_visible = 0;
    std::array<QPushButton*, 8> m_buttons{};
    bool m_pending = false;
};

}  // namespace qs::winkit
