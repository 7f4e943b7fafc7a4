// The formula box of the formula wizard: a plain-text editor that colours the formula token by token while
// the user types (the light scanner, so any partial text colours and nothing is reported), marks the pair
// of brackets at the caret, gives a hint for the cell or function name under the resting mouse, and has its
// own small edit menu.
#pragma once

#include "workbook/rules/ExpTokens.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QSyntaxHighlighter;

namespace qs::workbook {

// A style of the box: bold, point size and colour (the system's colour value: 0x00BBGGRR).
struct TExpFont {
    bool Bold = false;
    int Size = 10;
    std::uint32_t Color = 0;
};

class TExpEdit : public QPlainTextEdit {
public:
    explicit TExpEdit(QWidget* parent = nullptr);
    ~TExpEdit() override;

    // Scans and colours the text; the wizard calls it after setting the text.
    void Rehighlight();
    // Marks the bracket pair at the caret.
    void MatchBrackets();

    std::uint32_t StyleColor(TExpStyle style) const
    {
        return m_styles[static_cast<std::size_t>(style)].Color;
    }
    void SetStyleColor(TExpStyle style, std::uint32_t color);
    const TExpFont& Style(TExpStyle style) const { return m_styles[static_cast<std::size_t>(style)]; }
    std::uint32_t PdefaultFo() const { return StyleColor(TExpStyle::Default); }
    std::uint32_t PDigitFo() const { return StyleColor(TExpStyle::Digit); }
    std::uint32_t PStrFo() const { return StyleColor(TExpStyle::Str); }
    std::uint32_t PLogicFo() const { return StyleColor(TExpStyle::Logic); }
    std::uint32_t PDateFo() const { return StyleColor(TExpStyle::Date); }
    std::uint32_t PFuncFo() const { return StyleColor(TExpStyle::Func); }
    std::uint32_t PSymbolFo() const { return StyleColor(TExpStyle::Symbol); }
    std::uint32_t PoptFo() const { return StyleColor(TExpStyle::Opt); }
    std::uint32_t PactiveBracketFo() const { return StyleColor(TExpStyle::ActiveBracket); }

    bool Highlighting = true;
    // The hint provider: text and kind (0 name, 1 function) of the hovered token; '' when there is none.
    std::function<void(const std::string& text, int kind, std::string& hint)> OnGetHint;

    const TExpScan& Scan() const { return m_scan; }
    std::pair<int, int> BracketPair() const { return m_pair; }
    // The colour (0x00BBGGRR) and weight drawn at a 0-based character position.
    std::uint32_t ColorAt(int position) const;
    bool BoldAt(int position) const;
    // The hint for the position (what the resting mouse asks for).
    std::string HintAt(int position) const;
    // The edit menu with its items enabled for the present selection (the caller owns it).
    QMenu* MakeEditMenu();
    QTimer& HoverTimer() { return m_hoverTimer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Highlighter;
    void SelectionChanged();
    void HoverTimeout();

    std::array<TExpFont, 9> m_styles;
    TExpScan m_scan;
    std::pair<int, int> m_pair{-1, -1};
    bool m_shiftSelecting = false;
    QPoint m_lastMouse{-100, -100};
    QTimer m_hoverTimer;
    Highlighter* m_highlighter;  // owned by the document
};

// The system's colour value as a Qt colour.
QColor ToQColor(std::uint32_t color);

}  // namespace qs::workbook
