// The main window's actions of the report server's transfers that open their own dialogs: the resume of
// an interrupted upload of the open task ("AContinuUploadData") and the proxy settings ("aProxySetting").
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the transfer actions to the window's handler table.
void InstallTransferActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
