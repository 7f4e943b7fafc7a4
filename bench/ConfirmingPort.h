// The user-interaction port of the benchmarks that run code which asks: every question answered with yes
// (or OK), a choice dialog with the answer given, every other request cancelled.
#pragma once

#include "platform/ui/UserInteraction.h"

#include <optional>
#include <string>
#include <vector>

namespace qs::bench {

class TConfirmingPort : public ui::IUserInteraction {
public:
    // choice: what ShowChoice answers (closed from the title bar unless given).
    explicit TConfirmingPort(int choice = ui::kChoiceClosed) : m_choice(choice) {}
    ui::Answer ShowMessage(const ui::MessageBoxRequest& request) override
    {
        return request.buttons == ui::Buttons::YesNo || request.buttons == ui::Buttons::YesNoCancel
                   ? ui::Answer::Yes
                   : ui::Answer::Ok;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<int> ChooseFromList(const std::string&, const std::string&, const std::vector<std::string>&,
                                      int) override
    {
        return std::nullopt;
    }
    std::optional<std::string> OpenFileName(const std::string&, const std::string&,
                                            const std::vector<ui::FileFilter>&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> SaveFileName(const std::string&, const std::string&, const std::string&,
                                            const std::vector<ui::FileFilter>&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    int ShowChoice(const ui::ChoiceRequest&) override { return m_choice; }
    std::optional<std::vector<std::string>> InputValues(const ui::InputValuesRequest&) override
    {
        return std::nullopt;
    }

private:
    int m_choice;
};

}  // namespace qs::bench
