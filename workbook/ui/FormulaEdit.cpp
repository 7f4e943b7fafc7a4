/*
 * Colours a formula box from a scan of its whole text. Rehighlight stores ScanExpText's result in
 * m_scan, and the Highlighter then colours each block from that scan. MatchBrackets stores the
 * bracket pair at the caret, which the Highlighter draws on top. The textChanged, cursor and
 * selection signals drive both while Highlighting is set. A resting mouse starts a timer that asks
 * OnGetHint for a tooltip, and the right-click menu is built fresh each time from the current
 * selection.
 */
#include "workbook/ui/FormulaEdit.h"

#include "workbook/rules/FormulaTexts.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

namespace qs::workbook {

QColor ToQColor(std::uint32_t color)
{
    // Low byte red, next green, third blue, top byte ignored: 32768 (0x8000) gives green 128, and
    // 255 gives pure red; FromQColor packs the same layout back.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

namespace {

std::uint32_t FromQColor(const QColor& color)
{
    return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

}  // namespace

// Colours each block from the box's last scan; the bracket pair on top.
class TExpEdit::Highlighter : public QSyntaxHighlighter {
public:
    Highlighter(TExpEdit& edit) : QSyntaxHighlighter(edit.document()), m_edit(edit) {}

protected:
    void highlightBlock(const QString& text) override
    {
        // Token positions are 1-based offsets into the whole text, so each block keeps only the
        // tokens overlapping its range and shifts them to offsets within the block.
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + static_cast<int>(text.size());
        for (const TExpToken& token : m_edit.m_scan.Tokens) {
            const int start = token.Position - 1;
            if (start + token.Length <= blockStart || start >= blockEnd) continue;
            const TExpFont& style = m_edit.Style(StyleOfToken(token));
            QTextCharFormat format;
            format.setForeground(ToQColor(style.Color));
            format.setFontWeight(token.Bold ? QFont::Bold : QFont::Normal);
            format.setFontPointSize(style.Size);
            setFormat(start - blockStart, token.Length, format);
        }
        // Brackets come after the tokens and start from the format already set at that character,
        // so only the colour changes; a position below 1, as the initial -1, means no bracket.
        for (int position : {m_edit.m_pair.first, m_edit.m_pair.second}) {
            const int at = position - 1 - blockStart;
            if (position < 1 || at < 0 || at >= text.size()) continue;
            QTextCharFormat format = this->format(at);
            format.setForeground(ToQColor(m_edit.Style(TExpStyle::ActiveBracket).Color));
            setFormat(at, 1, format);
        }
    }

private:
    TExpEdit& m_edit;
};

TExpEdit::TExpEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // Indexed by TExpStyle value through Style and StyleColor; every style starts at 10 points.
    m_styles = {{
        {false, 10, 0},         // default: black
        {false, 10, 32768},     // numbers: green
        {false, 10, 16711680},  // text constants: blue
        {false, 10, 0},         // true/false
        {false, 10, 0},         // dates
        {true, 10, 0},          // function names
        {false, 10, 0},         // names
        {false, 10, 255},       // operators: red
        {false, 10, 65280},     // the matched brackets: lime
    }};
    resize(200, 21);
    setTabChangesFocus(true);
    // Tracking on both the widget and its viewport delivers moves with no button pressed, which
    // the hover hint needs.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    m_highlighter = new Highlighter(*this);  // owned by the document
    m_hoverTimer.setInterval(500);
    // Repeating, but HoverTimeout stops it once the mouse has rested with no selection.
    m_hoverTimer.setSingleShot(false);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { HoverTimeout(); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { SelectionChanged(); });
    connect(this, &QPlainTextEdit::selectionChanged, this, [this] { SelectionChanged(); });
    // With Highlighting off, typing neither rescans nor recolours; brackets are not rematched
    // during a Shift+arrow selection.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!Highlighting) return;
        Rehighlight();
        if (!m_shiftSelecting) MatchBrackets();
    });
}

TExpEdit::~TExpEdit() = default;

void TExpEdit::SetStyleColor(TExpStyle style, std::uint32_t color)
{
    m_styles[static_cast<std::size_t>(style)].Color = color;
    // Only the colouring reruns; the scan does not depend on styles, so it is kept.
    m_highlighter->rehighlight();
}

void TExpEdit::Rehighlight()
{
    const std::string text = toPlainText().toStdString();
    // The scan must be replaced before rehighlight, since the Highlighter reads m_scan for every
    // block.
    m_scan = ScanExpText(text);
    // The box's own signals are blocked while formats are reapplied, so its handlers do not run
    // for that.
    const QSignalBlocker block(this);
    m_highlighter->rehighlight();
}

void TExpEdit::MatchBrackets()
{
    const std::pair<int, int> pair =
        MatchBracketPair(m_scan, toPlainText().toStdString(), textCursor().position());
    // An unchanged pair skips a full recolour on every caret move.
    if (pair == m_pair) return;
    m_pair = pair;
    const QSignalBlocker block(this);
    m_highlighter->rehighlight();
}

void TExpEdit::SelectionChanged()
{
    if (!Highlighting || m_shiftSelecting) return;
    MatchBrackets();
}

std::uint32_t TExpEdit::ColorAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const int at = position - block.position();
    // Reads back what the Highlighter left in the block's layout: the first range covering the
    // position that sets a foreground, or 0 (also black) when none does.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.start <= at && at < range.start + range.length &&
            range.format.hasProperty(QTextFormat::ForegroundBrush))
            return FromQColor(range.format.foreground().color());
    return 0;
}

bool TExpEdit::BoldAt(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    const int at = position - block.position();
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.start <= at && at < range.start + range.length)
            return range.format.fontWeight() == QFont::Bold;
    return false;
}

std::string TExpEdit::HintAt(int position) const
{
    std::string hint;
    if (!OnGetHint) return hint;
    // With no entry, the provider is still called with empty text and kind 0.
    const TExpHoverEntry* entry = FindHoverEntry(m_scan, position);
    if (entry) {
        OnGetHint(entry->Text, entry->Kind, hint);
    } else {
        OnGetHint(std::string(), 0, hint);
    }
    return hint;
}

void TExpEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    // Set only for an arrow with Shift alone; any other key clears it, so bracket matching resumes
    // once the selection ends.
    m_shiftSelecting = arrow && event->modifiers() == Qt::ShiftModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Ignored so the dialog receives Enter; the box never takes a line break from the
        // keyboard.
        event->ignore();  // Enter belongs to the dialog
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TExpEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // The timer restarts only with no selection and a move of more than 1 px on either axis,
    // pushing the hint 500 ms past the last real move; the (-100, -100) start makes the first move
    // count.
    if (!textCursor().hasSelection() &&
        (std::abs(pos.x() - m_lastMouse.x()) > 1 || std::abs(pos.y() - m_lastMouse.y()) > 1)) {
        m_lastMouse = pos;
        m_hoverTimer.start();
    }
    QPlainTextEdit::mouseMoveEvent(event);
}

void TExpEdit::HoverTimeout()
{
    // While a selection exists, the timer keeps firing and nothing is shown.
    if (textCursor().hasSelection()) return;
    m_hoverTimer.stop();
    // A mouse outside the viewport stops the timer without a hint.
    if (!viewport()->rect().contains(m_lastMouse)) return;
    // The text position under the mouse, as a click there would put the caret.
    const int position = cursorForPosition(m_lastMouse).position();
    // The tooltip is cleared before being set to the new hint, and the tip is shown only when the
    // hint is not empty.
    setToolTip(QString());
    const std::string hint = HintAt(position);
    setToolTip(QString::fromStdString(hint));
    if (!hint.empty()) QToolTip::showText(viewport()->mapToGlobal(m_lastMouse), toolTip(), this);
}

QMenu* TExpEdit::MakeEditMenu()
{
    auto* menu = new QMenu(this);
    const bool selected = textCursor().hasSelection();
    // Each item takes its caption from kEditMenu by index; its enabled state is fixed when the
    // menu is built.
    const auto add = [&](int index, bool enabled, auto&& work) {
        QAction* action = menu->addAction(QString::fromUtf8(kEditMenu[index]));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, work);
    };
    add(0, selected, [this] { cut(); });
    add(1, selected, [this] { copy(); });
    add(2, true, [this] { paste(); });
    add(3, selected, [this] { textCursor().removeSelectedText(); });
    const int length = static_cast<int>(toPlainText().size());
    // Select all is enabled only when the selection is shorter than the text; empty text gives 0 <
    // 0, so it is disabled.
    add(4, textCursor().selectionEnd() - textCursor().selectionStart() < length, [this] { selectAll(); });
    return menu;
}

void TExpEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = MakeEditMenu();
    // The menu deletes itself once closed, and popup does not block.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace qs::workbook
