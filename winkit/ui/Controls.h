// Small controls of the kit: the combo box with a veto on selection changes, the date picker with
// eight-digit date texts, and the record navigator's bar of eight buttons.
#pragma once

#include "lib/StringMap.h"
#include "winkit/ui/Window.h"

#include <QPushButton>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QDateTimeEdit;

namespace qs::winkit {

// The kit's combo box. With OnSearch (and an edit field) the list shows search results while the user
// types: the earlier items are kept aside and come back when the list closes or a result is chosen.
class TMyCombobox : public TWindow {
public:
    TMyCombobox(QWidget* parent, bool listOnly);

    static constexpr int MaxDropItems = 15;
    // The dropped list is made as wide as the widest item.
    bool AutoDropWidth = false;
    std::function<void(TMyCombobox& sender, int newIndex, bool& allow)> OnSelect;
    // Fills map with code = caption pairs for text; accept tells which codes the box would take.
    using TAcceptCode = std::function<bool(const std::string& code)>;
    std::function<void(const std::string& text, lib::TStringMap& map, const TAcceptCode& accept)> OnSearch;

    QComboBox& Combo() const;
    void AddItem(const std::string& text);
    void SetItems(const std::vector<std::string>& items);
    void Clear();
    void DeleteItem(int index);
    int GetCount() const;
    std::string GetItemText(int index) const;  // "" out of range
    int GetItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    std::string GetText() const override;
    // A changed text starts a search (in a search box).
    void SetText(const std::string& text) override;
    bool IsListOnly() const { return m_listOnly; }
    bool IsDroppedDown() const;
    void ShowDropDown(bool show);
    void SetDroppedWidth(int pixels);
    int TextWidth(const std::string& text) const;
    int MaxItemWidth() const { return m_maxItemWidth; }
    bool IsSearching() const { return m_searching; }
    const lib::TStringMap& SearchMap() const { return m_searchMap; }

protected:
    QWidget* CreateWnd(QWidget* parent) override;
    bool HasSearch() const { return OnSearch && !m_listOnly; }
    // Whether a search result may be offered (the tree combo box takes only codes it can choose).
    virtual bool AcceptCode(const std::string& code);
    // Selects the first item that begins with text.
    virtual void SelectItemText(const std::string& text);
    // Asked before the list opens (show) or closes; false keeps it as it is.
    virtual bool CanDropDown(bool show);
    // Runs the search for the present text and shows its results in the re-opened list.
    void Search();

private:
    class Widget;
    void ShowResults();
    void ReopenList();
    void RestoreItems();
    void ChooseResult(int index);
    void PutEditText(const std::string& text);
    void CloseUp();

    bool m_listOnly;
    int m_itemIndex = -1;
    bool m_reverting = false;
    int m_maxItemWidth = 0;
    lib::TStringMap m_searchMap{";", "="};
    std::vector<std::string> m_savedItems;
    bool m_searching = false;
    bool m_searchOnSetText = true;
    bool m_inDropDown = false;
    std::string m_searchText;
};

class TDatePick : public TWindow {
public:
    explicit TDatePick(QWidget* parent);
    // With timeKind the picker shows and edits a time of day instead of a date.
    TDatePick(QWidget* parent, bool timeKind);
    bool IsTimeKind() const { return m_timeKind; }
    QDateTimeEdit& Picker() const;
    // The date as eight digits, year month day.
    std::string GetDateText() const;
    // Missing or unreadable parts take today's.
    void SetDateText(const std::string& text);

protected:
    QWidget* CreateWnd(QWidget* parent) override;

private:
    bool m_timeKind = false;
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
