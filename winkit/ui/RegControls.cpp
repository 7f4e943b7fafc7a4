/*
 * Keeps the recent texts of an editable combo box. Enter adds no item and no completer runs, so
 * the list holds only what LoadHistory and SaveHistory put there. LoadHistory runs on every show
 * but reads the store once, appending after the existing items.
 */
#include "winkit/ui/RegControls.h"

#include "platform/ui/qt/QtText.h"
#include "winkit/TextHistory.h"

#include <QLineEdit>

namespace qs::winkit {

TRegComboBox::TRegComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

void TRegComboBox::showEvent(QShowEvent* event)
{
    LoadHistory();
    QComboBox::showEvent(event);
}

void TRegComboBox::LoadHistory()
{
    if (m_loaded) return;
    m_loaded = true;
    const QString text = currentText();
    for (const std::string& entry : ReadHistory(RegKey, ui::ToUtf8(objectName())))
        addItem(ui::ToQString(entry));
    // Adding items can replace the edit text, so the text typed before loading is put back.
    setEditText(text);
}

void TRegComboBox::SaveHistory()
{
    const QString text = currentText();
    std::vector<std::string> entries;
    for (int i = 0; i < count(); ++i) entries.push_back(ui::ToUtf8(itemText(i)));
    PushHistory(entries, ui::ToUtf8(text), RegMaxCount);
    clear();
    // The items are rebuilt in the order PushHistory left them.
    for (const std::string& entry : entries) addItem(ui::ToQString(entry));
    setEditText(text);
    WriteHistory(RegKey, ui::ToUtf8(objectName()), entries);
}

}  // namespace qs::winkit
