// The history combo box: an editable combo box that remembers the texts last used in it, under
// HKEY_CURRENT_USER + RegKey in a string value named after the control (its object name). The history is
// read when the box is first shown, after the items the form gave it; the owner saves it when the text
// has been used.
#pragma once

#include <QComboBox>

#include <string>

namespace qs::winkit {

enum class TRegLocation { CurrentUser, LocalMachine };

class TRegComboBox : public QComboBox {
public:
    explicit TRegComboBox(QWidget* parent = nullptr);

    std::string RegKey;
    int RegMaxCount = 10;
    // Kept with the form's settings; the box completes nothing, reads its history whether enabled or
    // not, always under the current user, and writes it only when asked.
    bool RegAutoFindValue = false;
    int RegAutoFindDelay = 0;
    bool RegAutoFindCaseSensitive = false;
    bool RegEnabled = true;
    bool RegShowWarning = false;
    TRegLocation RegLocation = TRegLocation::CurrentUser;
    bool RegSaveOnExit = false;

    // Appends the stored history to the items (once; later calls do nothing). Failures are swallowed.
    void LoadHistory();
    // The present text becomes the first entry (see PushHistory) and the list is written back.
    void SaveHistory();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_loaded = false;
};

}  // namespace qs::winkit
