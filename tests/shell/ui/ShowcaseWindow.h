// What the main window's tests start from: the showcase task in a temporary folder, with the registry and
// settings (system.cfg beside the "program") kept there too, and the scripted user interaction.
#pragma once

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <string>

namespace qs::shell::ui {

class ShowcaseWindow : public test::QtAppTest {
protected:
    ShowcaseWindow() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(Folder());
        scripted = &test::InstallScriptedUi();
    }
    std::string Folder() const { return dir.Str() + "Showcase.QVF"; }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

}  // namespace qs::shell::ui
