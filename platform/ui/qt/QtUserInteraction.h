// The user-interaction port shown with Qt widgets: QMessageBox, QInputDialog and QFileDialog.
//
// Every dialog is owned by the active window and gives the keyboard focus back to the widget that had
// it. Folders given to the pickers may be Windows-style names (found whatever their case); a chosen
// folder ends with "/". File filters match without regard to case, as on Windows.
#pragma once

#include "platform/ui/UserInteraction.h"

#include <QString>

namespace qs::ui {

class QtUserInteraction : public IUserInteraction {
public:
    Answer ShowMessage(const MessageBoxRequest& request) override;
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override;
    std::optional<int> ChooseFromList(const std::string& caption, const std::string& prompt,
                                      const std::vector<std::string>& items, int current) override;
    std::optional<std::string> OpenFileName(const std::string& caption, const std::string& folder,
                                            const std::vector<FileFilter>& filters) override;
    std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                            const std::string& fileName,
                                            const std::vector<FileFilter>& filters) override;
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& folder) override;
    int ShowChoice(const ChoiceRequest& request) override;
    std::optional<std::vector<std::string>> InputValues(const InputValuesRequest& request) override;
};

// Installs the Qt port into the current App object. A QApplication must exist while it is used.
void InstallQtPort();

// The Qt name filter of a Windows-style filter: "报表文件 (*.rpf)" with "*.rpf;*.RPF" gives
// "报表文件 (*.rpf *.RPF)" (a pattern list already at the end of the description is replaced).
QString QtNameFilter(const FileFilter& filter);

}  // namespace qs::ui
