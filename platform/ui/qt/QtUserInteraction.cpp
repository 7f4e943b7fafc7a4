/*
 * Implements the user-interaction port with Qt dialogs: message boxes, text and list input, file
 * and folder choosers, a custom choice dialog and a multi-field input dialog. Each public method
 * creates a DialogOwner on the stack first. The dialog is parented to the window that is active at
 * that moment, and when the method returns the owner gives focus back to the widget that had it.
 * Tables map the port's answers and button sets to Qt standard buttons in both directions. The
 * results are UTF-8 strings, or nullopt when the user cancels.
 */
#include "platform/ui/qt/QtUserInteraction.h"

#include "platform/fs/Path.h"
#include "platform/ui/TextSize.h"
#include "platform/ui/Texts.h"
#include "platform/ui/qt/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace qs::ui {

namespace {

// The window that owns a dialog, and the focus given back when the dialog closes.
class DialogOwner {
public:
    // The focus widget is captured when the owner is created, before the dialog takes the focus.
    // QPointer becomes null if that widget is destroyed meanwhile, and the destructor then does
    // nothing.
    DialogOwner() : m_focus(QApplication::focusWidget()) {}
    ~DialogOwner()
    {
        if (!m_focus) return;
        m_focus->window()->activateWindow();  // not every window manager does it when the dialog goes
        m_focus->setFocus(Qt::OtherFocusReason);
    }
    DialogOwner(const DialogOwner&) = delete;
    DialogOwner& operator=(const DialogOwner&) = delete;

    QWidget* Window() const { return QApplication::activeWindow(); }

private:
    QPointer<QWidget> m_focus;
};

struct AnswerButton {
    Answer answer;
    QMessageBox::StandardButton button;
};
// This one table is read in both directions: from an answer to the button to add, and from the
// pressed button back to the answer.
constexpr std::array<AnswerButton, 7> kAnswerButtons = {{
    {Answer::Ok, QMessageBox::Ok},
    {Answer::Cancel, QMessageBox::Cancel},
    {Answer::Yes, QMessageBox::Yes},
    {Answer::No, QMessageBox::No},
    {Answer::Retry, QMessageBox::Retry},
    {Answer::Abort, QMessageBox::Abort},
    {Answer::Ignore, QMessageBox::Ignore},
}};

// The answers of a button set, left to right; the first of them is also what closing the box gives
// when no button was pressed.
struct ButtonSet {
    Buttons buttons;
    std::vector<Answer> answers;
    Answer whenClosed;
};

// A Buttons value missing from the table falls back to the Ok-only set.
const ButtonSet& SetOf(Buttons buttons)
{
    static const std::array<ButtonSet, 6> kSets = {{
        {Buttons::Ok, {Answer::Ok}, Answer::Ok},
        {Buttons::OkCancel, {Answer::Ok, Answer::Cancel}, Answer::Cancel},
        {Buttons::YesNo, {Answer::Yes, Answer::No}, Answer::No},
        {Buttons::YesNoCancel, {Answer::Yes, Answer::No, Answer::Cancel}, Answer::Cancel},
        {Buttons::RetryCancel, {Answer::Retry, Answer::Cancel}, Answer::Cancel},
        {Buttons::AbortRetryIgnore, {Answer::Abort, Answer::Retry, Answer::Ignore}, Answer::Abort},
    }};
    for (const ButtonSet& set : kSets)
        if (set.buttons == buttons) return set;
    return kSets[0];
}

// An answer missing from the table gives NoButton.
QMessageBox::StandardButton ButtonOf(Answer answer)
{
    for (const AnswerButton& ab : kAnswerButtons)
        if (ab.answer == answer) return ab.button;
    return QMessageBox::NoButton;
}

QMessageBox::Icon QtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// An empty folder passes an empty string, so Qt uses its default start folder; any other folder is
// resolved first.
QString StartFolder(const std::string& folder)
{
    return folder.empty() ? QString() : ToQString(fs::Resolve(folder));
}

QStringList NameFilters(const std::vector<FileFilter>& filters)
{
    QStringList list;
    for (const FileFilter& f : filters) list << QtNameFilter(f);
    return list;
}

// Runs a file dialog; the chosen path, or nullopt when the user cancels.
std::optional<std::string> RunFileDialog(QFileDialog& dialog, const std::vector<FileFilter>& filters)
{
    if (!filters.empty()) dialog.setNameFilters(NameFilters(filters));
    // Without QDir::CaseSensitive the name filters ignore case: "*.rpf" shows "A.RPF" too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // An accepted dialog that returns no file counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ToUtf8(dialog.selectedFiles().front());
}

}  // namespace

// "Reports (*.rpf)" with patterns "*.rpf; *.RPT" gives "Reports (*.rpf *.RPT)". A trailing
// parenthesis is removed only when it contains a star, so "Text (plain)" stays whole. Empty
// patterns between semicolons are skipped.
QString QtNameFilter(const FileFilter& filter)
{
    QString description = ToQString(filter.description).trimmed();
    if (description.endsWith(u')')) {
        qsizetype open = description.lastIndexOf(u'(');
        if (open >= 0 && description.mid(open).contains(u'*')) description = description.left(open).trimmed();
    }
    QStringList patterns = ToQString(filter.patterns).split(u';', Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    return description + u" (" + patterns.join(u' ') + u")";
}

Answer QtUserInteraction::ShowMessage(const MessageBoxRequest& request)
{
    DialogOwner owner;
    QMessageBox box(QtIcon(request.icon), ToQString(request.caption), ToQString(request.text),
                    QMessageBox::NoButton, owner.Window());
    const ButtonSet& set = SetOf(request.buttons);
    std::vector<QPushButton*> buttons;
    // Buttons are added in the set's order. The request's defaultButton is an index into that
    // order, and an index out of range leaves Qt's own default.
    for (Answer a : set.answers) buttons.push_back(box.addButton(ButtonOf(a)));
    if (request.defaultButton >= 0 && static_cast<std::size_t>(request.defaultButton) < buttons.size())
        box.setDefaultButton(buttons[static_cast<std::size_t>(request.defaultButton)]);
    if (request.topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (request.plainText) box.setTextFormat(Qt::PlainText);
    box.exec();

    // When the box is closed without a button, clickedButton gives no standard button. The loop
    // then matches nothing, and the set's whenClosed answer is returned: Cancel for OkCancel, No
    // for YesNo.
    QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const AnswerButton& ab : kAnswerButtons)
        if (ab.button == pressed && pressed != QMessageBox::NoButton) return ab.answer;
    return set.whenClosed;
}

std::optional<std::string> QtUserInteraction::InputBox(const std::string& caption, const std::string& prompt,
                                                       const std::string& initial)
{
    DialogOwner owner;
    QInputDialog dialog(owner.Window());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(ToQString(caption));
    dialog.setLabelText(ToQString(prompt));
    dialog.setTextValue(ToQString(initial));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ToUtf8(dialog.textValue());
}

std::optional<int> QtUserInteraction::ChooseFromList(const std::string& caption, const std::string& prompt,
                                                     const std::vector<std::string>& items, int current)
{
    // An empty list returns nullopt without showing a dialog.
    if (items.empty()) return std::nullopt;
    DialogOwner owner;
    QInputDialog dialog(owner.Window());
    QStringList texts;
    for (const std::string& item : items) texts << ToQString(item);
    dialog.setWindowTitle(ToQString(caption));
    dialog.setLabelText(ToQString(prompt));
    dialog.setComboBoxItems(texts);
    dialog.setComboBoxEditable(false);
    const bool validCurrent = current >= 0 && current < static_cast<int>(items.size());
    if (validCurrent) dialog.setTextValue(texts[current]);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;

    // The dialog gives back a text; two equal items are told apart by preferring the current one.
    const QString chosen = dialog.textValue();
    // For items "A", "B", "A" with current 2, keeping "A" returns 2. With current 1, choosing "A"
    // returns 0, the first match.
    if (validCurrent && texts[current] == chosen) return current;
    qsizetype index = texts.indexOf(chosen);
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

std::optional<std::string> QtUserInteraction::OpenFileName(const std::string& caption,
                                                           const std::string& folder,
                                                           const std::vector<FileFilter>& filters)
{
    DialogOwner owner;
    QFileDialog dialog(owner.Window(), ToQString(caption), StartFolder(folder));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the dialog accept only a file that exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog, filters);
}

std::optional<std::string> QtUserInteraction::SaveFileName(const std::string& caption,
                                                           const std::string& folder,
                                                           const std::string& fileName,
                                                           const std::vector<FileFilter>& filters)
{
    DialogOwner owner;
    QFileDialog dialog(owner.Window(), ToQString(caption), StartFolder(folder));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Callers ask about overwriting themselves, with the system's own words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The suggested name is preselected in the dialog only when one is given.
    if (!fileName.empty()) dialog.selectFile(ToQString(fileName));
    return RunFileDialog(dialog, filters);
}

std::optional<std::string> QtUserInteraction::ChooseFolder(const std::string& caption, const std::string& folder)
{
    DialogOwner owner;
    QFileDialog dialog(owner.Window(), ToQString(caption), StartFolder(folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    std::optional<std::string> chosen = RunFileDialog(dialog, {});
    // Callers get a folder path ending in a slash: "/home/x" becomes "/home/x/".
    if (chosen && !chosen->ends_with('/')) *chosen += '/';
    return chosen;
}

// The result packs the pressed button and the ticked boxes into one int. Buttons return 1, 2, 4
// and 8 in order, at most four, and the buttons stop at the first empty text. A rejected dialog
// returns 0 from exec, which becomes kChoiceClosed. The check bits are added with OR.
int QtUserInteraction::ShowChoice(const ChoiceRequest& request)
{
    DialogOwner owner;
    QDialog dialog(owner.Window());
    dialog.setWindowTitle(ToQString(request.caption));
    auto* layout = new QVBoxLayout(&dialog);

    // The text area: wrapped at 350 pixels, at least 50 high, and 240 wide when the text is narrower
    // than 150.
    auto* text = new QLabel(ToQString(request.text), &dialog);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QFontMetrics metrics(text->font());
    TPoint size = WrappedTextSize(request.text, 350, [&](const std::string& line) {
        return TPoint{metrics.horizontalAdvance(ToQString(line)), metrics.height()};
    });
    // Text narrower than 150 pixels is widened to 240, for example 100 becomes 240; the height is
    // at least 50.
    if (size.X < 150) size.X = 240;
    // The label breaks lines by its own layout, which can need a pixel more than the measured widths
    // (Chinese text then lost its last characters below the box): it gets the height it needs.
    size.Y = std::max({size.Y, 50, text->heightForWidth(size.X)});
    text->setFixedSize(size.X, size.Y);
    auto* textRow = new QHBoxLayout;
    auto* icon = new QLabel(&dialog);
    icon->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    textRow->addWidget(icon);
    textRow->addWidget(text);
    layout->addLayout(textRow);

    int result = 0;
    const int checkBits[2] = {kChoiceCheck1, kChoiceCheck2};
    for (std::size_t i = 0; i < request.checkTexts.size() && i < 2; ++i) {
        // A check box with empty text is skipped, but the next one keeps its own bit.
        if (request.checkTexts[i].empty()) continue;
        auto* check = new QCheckBox(ToQString(request.checkTexts[i]), &dialog);
        check->setObjectName(QStringLiteral("check%1").arg(i + 1));
        const int bit = checkBits[i];
        QObject::connect(check, &QCheckBox::toggled, &dialog,
                         [&result, bit](bool on) { result = on ? (result | bit) : (result & ~bit); });
        layout->addWidget(check);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    int bit = 1;
    for (std::size_t i = 0; i < request.buttonTexts.size() && i < 4 && !request.buttonTexts[i].empty(); ++i) {
        auto* button = new QPushButton(ToQString(request.buttonTexts[i]), &dialog);
        button->setObjectName(QStringLiteral("button%1").arg(bit));
        if (i == 0) button->setDefault(true);
        // Ending the dialog with the button's bit makes that bit the value returned by exec.
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, bit] { dialog.done(bit); });
        buttons->addWidget(button);
        bit <<= 1;
    }
    layout->addLayout(buttons);
    // The dialog takes the size of its layout and cannot be resized, so the fixed text size
    // decides the width.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Escape and the title bar's close button end it as "closed".
    const int code = dialog.exec();
    return (code >= 1 && code <= 8 ? code : kChoiceClosed) | result;
}

namespace {

// The input dialog: the OK button asks the caller's veto; field edits are reported as they happen.
class InputValuesDialog : public QDialog {
public:
    // The request is held by reference and must outlive the dialog, as it does inside InputValues.
    // Each edit is created with its value before textChanged is connected, so filling the fields
    // reports no changes.
    InputValuesDialog(const InputValuesRequest& request, QWidget* owner) : QDialog(owner), m_request(request)
    {
        setWindowTitle(ToQString(request.caption));
        auto* layout = new QVBoxLayout(this);
        auto* grid = new QGridLayout;
        for (std::size_t i = 0; i < request.fields.size(); ++i) {
            const InputField& field = request.fields[i];
            auto* label = new QLabel(ToQString(field.prompt), this);
            auto* edit = new QLineEdit(ToQString(field.value), this);
            edit->setObjectName(QStringLiteral("edit%1").arg(i));
            if (field.password) edit->setEchoMode(QLineEdit::Password);
            label->setBuddy(edit);
            grid->addWidget(label, static_cast<int>(i), 0);
            grid->addWidget(edit, static_cast<int>(i), 1);
            m_edits.push_back(edit);
            m_values.push_back(field.value);
            const int index = static_cast<int>(i);
            connect(edit, &QLineEdit::textChanged, this, [this, index] { Changed(index); });
        }
        layout->addLayout(grid);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* ok = new QPushButton(ToQString(kButtonOk), this);
        auto* cancel = new QPushButton(ToQString(kButtonCancel), this);
        ok->setObjectName(QStringLiteral("ok"));
        cancel->setObjectName(QStringLiteral("cancel"));
        ok->setDefault(true);
        row->addWidget(ok);
        row->addWidget(cancel);
        layout->addLayout(row);
        connect(ok, &QPushButton::clicked, this, &InputValuesDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &InputValuesDialog::reject);
        if (!m_edits.empty()) m_edits.front()->setFocus();
    }

    // The values are read before onOk sees them. When onOk returns false the dialog stays open
    // with the user's input.
    void accept() override
    {
        Read();
        if (m_request.onOk && !m_request.onOk(m_values)) return;
        QDialog::accept();
    }

    const std::vector<std::string>& Values() const { return m_values; }

private:
    void Read()
    {
        for (std::size_t i = 0; i < m_edits.size(); ++i) m_values[i] = ToUtf8(m_edits[i]->text());
    }
    // The old value is copied before Read overwrites it, so onChange gets the new values, the
    // field's index and that field's previous text.
    void Changed(int index)
    {
        const std::string old = m_values[static_cast<std::size_t>(index)];
        Read();
        if (m_request.onChange) m_request.onChange(m_values, index, old);
    }

    const InputValuesRequest& m_request;
    std::vector<QLineEdit*> m_edits;
    std::vector<std::string> m_values;
};

}  // namespace

std::optional<std::vector<std::string>> QtUserInteraction::InputValues(const InputValuesRequest& request)
{
    DialogOwner owner;
    InputValuesDialog dialog(request, owner.Window());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // The values are copied out before the dialog is destroyed at the end of this function.
    return dialog.Values();
}

// Hands the App a new QtUserInteraction as its user-interaction port; the App must be the current
// one, as Install checks.
void InstallQtPort() { InstallPort(std::make_unique<QtUserInteraction>()); }

}  // namespace qs::ui
