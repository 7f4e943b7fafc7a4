// The flat combo box: a thin frame and a flat drop button that light up only while the mouse is over the
// box or it has the focus, a settable drop-down width (never below the box's) and sideways extent of the
// list, the extended keyboard interface (Down opens the list, F4 does not), and a hint showing an item
// too wide for the box. Disabled, it takes its parent's colour.
#pragma once

#include "winkit/FlatControls.h"

#include <QComboBox>
#include <QPalette>

#include <functional>

namespace qs::winkit {

class TEnhComboBox : public QComboBox {
public:
    explicit TEnhComboBox(QWidget* parent = nullptr);

    bool Flat() const { return m_flat; }
    void SetFlat(bool flat);
    bool AlwaysShowBorder() const { return m_alwaysShowBorder; }
    void SetAlwaysShowBorder(bool show);
    bool ShowBorderWhenInactive = false;
    bool Tooltip = false;
    bool MouseInControl() const { return m_mouseIn; }
    std::uint8_t ButtonState() const { return m_buttonState; }
    int ButtonWidth() const;
    // Whether the frame shows now.
    bool ShowsBorder() const;

    // Closes an open list first.
    void SetDropDownWidth(int width);
    int DropDownWidth() const;
    void SetHorizontalExtent(int extent);
    int HorizontalExtent() const { return m_horizontalExtent; }
    void SetExtendedInterface(bool extended) { m_extendedUi = extended; }
    bool ExtendedInterface() const { return m_extendedUi; }
    // The width of an item's text in the box's font; 0 for -1.
    int GetItemTextSize(int index) const;

    std::function<void(TEnhComboBox& sender)> OnCloseUp;

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class ListView;
    QRect ButtonArea() const;

    bool m_flat = true;
    bool m_alwaysShowBorder = false;
    bool m_mouseIn = false;
    std::uint8_t m_buttonState = 0;
    int m_dropDownWidth = 0;
    int m_horizontalExtent = 0;
    bool m_extendedUi = false;
    QPalette m_savedPalette;
    bool m_savedColors = false;
};

}  // namespace qs::winkit
