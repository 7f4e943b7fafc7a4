/*
 * Implements TEditor, which creates one window per editor kind on first need, reuses it, and
 * points m_window at the one for the current kind, and TRpEditor, which ties it to a report cell.
 * EnsureWindow picks the window and gives it the key filter, kill-focus handler and font. SetText
 * and GetText go through the date picker's eight-digit text or the window's own text. KeyFilter
 * asks KeyGoesToOwner which keys leave the editor and sends those to the owner. BindCell picks the
 * kind from the cell, sets font, alignment, colour and length, and FillList fills the list or tree
 * from logical items, enums or a code group.
 */
#include "winkit/ui/Editor.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "winkit/CodeTree.h"
#include "winkit/Dialogs.h"
#include "winkit/KitRules.h"
#include "winkit/Texts.h"
#include "winkit/ui/FormatedBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace qs::winkit {

namespace {

EditorKey EditorKeyOf(int key)
{
    // Backtab counts as Tab and keypad Enter as Return; every other key is Other.
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return EditorKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return EditorKey::Return;
    case Qt::Key_Escape: return EditorKey::Escape;
    case Qt::Key_Left: return EditorKey::Left;
    case Qt::Key_Right: return EditorKey::Right;
    case Qt::Key_Up: return EditorKey::Up;
    case Qt::Key_Down: return EditorKey::Down;
    case Qt::Key_Delete: return EditorKey::Delete;
    default: return EditorKey::Other;
    }
}

}  // namespace

TEditor::TEditor(QWidget* owner) : m_owner(owner) {}

TEditor::~TEditor() = default;

void TEditor::EnsureWindow()
{
    auto filter = [this](int key, bool& allow) { KeyFilter(key, allow); };
    switch (m_kind) {
    case ekEdit:
    case ekMemo:
        if (!m_editWindow) {
            m_editWindow = std::make_unique<TMyEdit>(m_owner);
            // Each typed text is checked with the virtual IsValidText, so a subclass's cell rules
            // decide what the edit takes.
            m_editWindow->OnValidate = [this](TMyEdit&, const std::string& text, bool& allow) {
                allow = IsValidText(text);
                // What the cell cannot hold is said, not dropped without a word.
                if (const std::string why = allow ? std::string() : RefusalOf(text); !why.empty())
                    ShowCaptionedInfoBox(kCaptionInfo, why);
            };
        }
        m_window = m_editWindow.get();
        break;
    case ekList:
        if (!m_combo) m_combo = std::make_unique<TMyCombobox>(m_owner, false);
        m_window = m_combo.get();
        break;
    case ekCodeTree:
    case ekCheckTree:
        if (!m_codeTree) m_codeTree = std::make_unique<TTreeCombobox>(m_owner);
        // One tree serves both tree kinds, so check boxes are set on each switch.
        m_codeTree->GetTree().SetCheckBoxes(m_kind == ekCheckTree);
        m_window = m_codeTree.get();
        break;
    case ekDate:
        if (!m_datePick) m_datePick = std::make_unique<TDatePick>(m_owner);
        m_window = m_datePick.get();
        break;
    }
    // Filter, kill-focus handler and font are given again on each call, to whichever window is now
    // current.
    m_window->OnKeyDown = filter;
    m_window->OnKillFocus = OnKillFocus;
    m_window->SetFontHandle(m_font);
}

void TEditor::SetKind(TEditorKind kind)
{
    m_kind = kind;
    EnsureWindow();
}

void TEditor::SetVisible(bool visible)
{
    // Made visible before any SetKind, the editor gets the default edit window.
    if (!m_window) EnsureWindow();
    m_window->SetVisible(visible);
}

bool TEditor::IsVisible() const { return m_window && m_window->IsVisible(); }

void TEditor::SetFont(const QFont& font)
{
    m_font = font;
    if (m_window) m_window->SetFontHandle(font);
}

bool TEditor::IsValidText(const std::string&) { return true; }

std::string TEditor::RefusalOf(const std::string&) { return {}; }

void TEditor::SetText(const std::string& text)
{
    // A text the editor refuses is not shown; before any window exists, the text is dropped.
    if (!m_window || !IsValidText(text)) return;
    if (m_window == m_datePick.get()) {
        m_datePick->SetDateText(text);
        return;
    }
    m_window->SetText(text);
    if (m_window == m_editWindow.get()) {
        // The new text counts as unmodified, and the caret goes after it.
        m_editWindow->SetModified(false);
        m_editWindow->SetSelStart(CharLength(text));
    }
}

std::string TEditor::GetText()
{
    if (!m_window) return {};
    if (m_window == m_datePick.get()) return m_datePick->GetDateText();
    return m_window->GetText();
}

void TRpEditor::PlaceEditor(const ui::TRect& rect)
{
    api::TMainCell* main = m_cell ? m_cell->MainCell : nullptr;
    // With no cell or main cell, the editor aligns to the top.
    TEditor::PlaceEditor(rect, main ? main->GetLayout().VerticalAlign : std::uint8_t{api::TLayout::vaTop});
}

void TEditor::PlaceEditor(const ui::TRect& rect, int verticalAlign)
{
    if (!m_window) EnsureWindow();
    // The sample includes a CJK glyph so the height covers it; the rule combines it with the
    // window's preferred height.
    const int textHeight = QFontMetrics(m_font).size(0, QStringLiteral("Ag啊")).height();
    const int windowHeight = m_window->GetHandle()->sizeHint().height();
    m_window->SetBoundsRect(winkit::PlaceEditor(m_kind, rect, verticalAlign, textHeight, windowHeight));
}

void TEditor::KeyFilter(int key, bool& allow)
{
    // For windows other than the edit, only the kind is filled in and the rest keeps its defaults.
    EditorKeyState state{m_kind};
    if (m_window == m_editWindow.get() && m_editWindow) {
        // In the widget's own counting, as the caret is: a memo's line break is one character.
        const QString text =
            m_editWindow->IsMultiLine() ? m_editWindow->Memo().toPlainText() : m_editWindow->Edit().text();
        const int length = static_cast<int>(text.size());
        const int firstBreak = static_cast<int>(text.indexOf(QLatin1Char('\n')));
        const int lastBreak = static_cast<int>(text.lastIndexOf(QLatin1Char('\n')));
        state.hasSelection = m_editWindow->GetSelLength() > 0;
        state.caret = m_editWindow->GetSelStart();
        state.textLength = length;
        state.firstLineLength = firstBreak < 0 ? length : firstBreak;
        state.lastLineLength = length - lastBreak - 1;
        state.ctrl = QApplication::keyboardModifiers() & Qt::ControlModifier;
    }
    allow = !KeyGoesToOwner(EditorKeyOf(key), state);
    if (allow || !m_owner) return;
    // The window does not get the key; instead the owner gets a fresh key press with the current
    // modifiers, at once.
    QKeyEvent forwarded(QEvent::KeyPress, key, QApplication::keyboardModifiers());
    QApplication::sendEvent(m_owner, &forwarded);
}

void TEditor::Click(const QPoint& point)
{
    QWidget* target = Handle();
    if (!target) return;
    // A combo box takes clicks on itself; the widget under the point gets the click as the user's would.
    if (QWidget* child = target->childAt(point)) target = child;
    // Points are mapped into the child's coordinates when a child was hit.
    const QPoint at = target == Handle() ? point : target->mapFrom(Handle(), point);
    const QPointF global = target->mapToGlobal(QPointF(at));
    // Press then release, each posted to the queue; the release carries no pressed buttons.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            target, new QMouseEvent(type, QPointF(at), global, Qt::LeftButton,
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                    Qt::NoModifier));
}

void TEditor::SetEditColor(const QColor& color)
{
    if (m_editWindow && m_window == m_editWindow.get()) m_editWindow->SetBackColor(color);
}

// ---- report cells ----

void TRpEditor::BindCell(api::TDataCell& cell, api::TCodeDictionary* codes, bool queryMode)
{
    m_cell = &cell;
    m_codes = codes;
    m_queryMode = queryMode;
    const bool visible = IsVisible();
    // The window is hidden while the kind changes; the new window takes the earlier visibility at
    // the end.
    if (GetWindow()) GetWindow()->SetVisible(false);
    SetKind(EditorKindOfCell(cell, codes));
    api::TMainCell* main = cell.MainCell;
    const api::TReport* report = cell.GetReport();
    if (main) SetFont(QFontOf(main->Font, report ? report->GetZoomFactor() : 1.0f));
    if (TMyEdit* edit = m_edit(); edit && GetWindow() == edit) {
        const api::TLayout* layout = main ? &main->GetLayout() : nullptr;
        edit->SetStyle(GetKind() == ekMemo,
                       layout ? layout->HorizontalAlign : std::uint8_t{api::TLayout::haLeft},
                       layout && layout->Wrap);
        // The colour is stored blue-green-red: 0x0000FF gives red 255, green 0, blue 0; a missing
        // main cell gives white.
        const std::uint32_t bgr = cell.MainCell ? cell.MainCell->GetColor() : 0xFFFFFF;
        SetEditColor(queryMode ? QColor(Qt::white)
                               : QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                                        static_cast<int>((bgr >> 16) & 0xFF)));
        // 0 in query mode, where there is no length limit; otherwise the cell's width.
        edit->SetMaxLength(queryMode ? 0 : cell.Width);
    }
    FillList();
    if (GetWindow()) GetWindow()->SetVisible(visible);
}

void TRpEditor::FillList()
{
    if (!m_cell) return;
    api::TDataCell& cell = *m_cell;
    std::vector<std::string> list;
    // Logical cells come first, then enums, then a code group.
    if (cell.DataType == api::dtL) {
        list = LogicalItems(cell.LogicFormat);
    } else if (!cell.Enums.empty()) {
        list = cell.Enums;
    } else if (cell.CodeInput && !cell.CodeName.empty()) {
        api::TCode* group = m_codes ? m_codes->FindCode(cell.CodeName) : nullptr;
        if (!group) throw Exception(std::string(kCannotOpenCodeGroup) + cell.CodeName + "!");
        // A check tree or a hierarchical group fills the tree and returns, leaving the combo
        // untouched.
        if (GetKind() == ekCheckTree || group->IsHierarchical()) {
            TTreeCombobox& tree = *CodeTree();
            tree.LeafOnly = cell.OnlyAcceptLeaf != 0;
            tree.Code = group;
            tree.GetTree().SetCheckBoxes(cell.CodeDisplayFormat == 3);
            // The task may keep a formula for the group whose value is the code the tree starts from.
            const std::string subTree = cell.GetSubTreeCode();
            api::TReport* report = cell.GetReport();
            // An empty root loads the whole group.
            const std::string root =
                subTree.empty() || !report ? std::string() : api::EvalFormulaText(*report, subTree);
            LoadCodeTreeView(tree.GetTree().Tree(), *group, root, cell.CodeIndex, api::TCode::MaxLevels, "");
            return;
        }
        group->ListCodes(list, cell.CodeIndex, true);
    }
    // The combo exists only if a list kind was ever needed.
    if (Combo()) Combo()->SetItems(list);
}

bool TRpEditor::IsValidText(const std::string& text)
{
    if (!m_cell || m_queryMode) return true;
    // A lone minus sign is let through so a negative number can be typed.
    if (m_cell->IsNumeric() && text == "-") return true;
    // A code is typed one character at a time: whether it is in the group is asked when the edit ends.
    if (m_cell->IsCodeInput()) return text.find_first_of("\r\n") == std::string::npos;
    return m_cell->IsValidValue(text);
}

std::string TRpEditor::RefusalOf(const std::string& text)
{
    // Only number cells get a message; other refusals say nothing.
    if (!m_cell || !m_cell->IsNumeric() || IsValidText(text)) return {};
    return NumberRefusal(*m_cell, text);
}

void TRpEditor::SetText(const std::string& text)
{
    if (m_cell && m_cell->DataType == api::dtL && Combo() && GetWindow() == Combo()) {
        // A logical cell's text selects the matching item instead of being written.
        Combo()->SetItemIndex(LogicalItemOf(text));
        return;
    }
    TEditor::SetText(text);
    if (!m_cell || !CodeTree() || GetWindow() != CodeTree()) return;
    // A check tree ticks the codes in the text; otherwise the code is selected in the tree.
    if (CodeTree()->GetTree().HasCheckBoxes())
        CodeTree()->GetTree().SetCheckedCodes(text, true);
    else if (CodeTree()->Code)
        SelectCodeInTree(CodeTree()->GetTree().Tree(), text, CodeTree()->Code);
}

std::string TRpEditor::GetText()
{
    // A code picked from the tree comes with its caption; the cell takes the code.
    if (m_cell && CodeTree() && GetWindow() == CodeTree() && !CodeTree()->GetTree().HasCheckBoxes())
        return CodeOfItemText(lib::Trim(TEditor::GetText()));
    if (!m_cell || !Combo() || GetWindow() != Combo()) return TEditor::GetText();
    // The list's value comes from the chosen index and the shown text together.
    return ListValueOf(*m_cell, Combo()->GetItemIndex(), Combo()->GetText());
}

}  // namespace qs::winkit
