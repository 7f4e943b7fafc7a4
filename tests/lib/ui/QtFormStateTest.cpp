/*
 * Checks saving and restoring a form's input controls as text, and the switching of edit controls
 * on and off. FormStateToText writes one CR LF-terminated line for each saved control, in the
 * order the controls were made. LoadFormState reads the lines back in the same order into a newly
 * built form of the same layout, and it leaves the form as it was when the file does not exist.
 * ImportForm builds its widgets in a fixed order, so the line order is known.
 */
#include "lib/ui/QtFormState.h"

#include "lib/FileUtils.h"
#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

using namespace qs::lib;

// An import dialog's inputs, in the order they are made: a folder box, two radio buttons in a group, a
// spin box (whose own edit box is no control of the form), a check box, and a unit-code box.
struct ImportForm {
    QWidget form;
    QLineEdit* folder = new QLineEdit(&form);
    QLabel* label = new QLabel(&form);
    QGroupBox* group = new QGroupBox(&form);
    QRadioButton* byCode = new QRadioButton(group);
    QRadioButton* byName = new QRadioButton(group);
    QSpinBox* year = new QSpinBox(&form);
    QCheckBox* overwrite = new QCheckBox(&form);
    QLineEdit* unitCode = new QLineEdit(&form);
    // Counts click signals on byName, showing whether loading ran the click handler.
    int byNameClicks = 0;

    ImportForm()
    {
        // byCode starts checked, so a loaded state has to move the choice over to byName.
        byCode->setChecked(true);
        QObject::connect(byName, &QRadioButton::clicked, [this] { ++byNameClicks; });
    }
};

class QtFormState : public qs::test::QtAppTest {
protected:
    qs::App app;
    qs::test::TempDir dir;
};

TEST_F(QtFormState, SavedStateComesBackIntoANewForm)
{
    ImportForm before;
    before.folder->setText(QString::fromUtf8("/data/二〇二四"));
    before.byName->setChecked(true);
    before.overwrite->setChecked(true);
    before.unitCode->setText("110");
    std::string text;
    FormStateToText(before.form, text);
    // The label, the group box and the spin box write no line, while the radio buttons and the
    // check box are written as true or false.
    EXPECT_EQ(text, "/data/二〇二四\r\nfalse\r\ntrue\r\ntrue\r\n110\r\n");

    const std::string file = dir.Str() + "import.sta";
    SaveFormState(before.form, file);
    ImportForm after;
    // The file is read into a separate form whose controls were made in the same order.
    LoadFormState(after.form, file);
    EXPECT_EQ(after.folder->text(), QString::fromUtf8("/data/二〇二四"));
    EXPECT_TRUE(after.byName->isChecked());
    EXPECT_FALSE(after.byCode->isChecked());
    EXPECT_EQ(after.byNameClicks, 1);  // a radio button checked from the file runs its click handler
    EXPECT_TRUE(after.overwrite->isChecked());
    EXPECT_EQ(after.unitCode->text(), "110");
}

TEST_F(QtFormState, MissingFileChangesNothing)
{
    ImportForm form;
    form.folder->setText("keep");
    // Loading a file that does not exist leaves the text, the radio choice and the click count
    // untouched.
    LoadFormState(form.form, dir.Str() + "none.sta");
    EXPECT_EQ(form.folder->text(), "keep");
    EXPECT_TRUE(form.byCode->isChecked());
    EXPECT_EQ(form.byNameClicks, 0);
}

TEST_F(QtFormState, EditControlsSwitchTogetherAndGreyTheirBackground)
{
    QWidget form;
    auto* edit = new QLineEdit(&form);
    auto* list = new QListWidget(&form);
    auto* button = new QPushButton(&form);
    const QPalette standard = QApplication::palette();

    // Disabling sets the disabled base colour of edit and list controls to the standard button
    // colour.
    SetEditControlsEnabled(false, {edit, list, button});
    EXPECT_FALSE(edit->isEnabled() || list->isEnabled() || button->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Base), standard.color(QPalette::Button));
    EXPECT_EQ(list->palette().color(QPalette::Disabled, QPalette::Base), standard.color(QPalette::Button));
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetPalette));  // only edit boxes, memos and lists

    SetEditControlsEnabled(true, {edit, list, button});
    EXPECT_TRUE(edit->isEnabled() && list->isEnabled() && button->isEnabled());
    // Enabling brings back the standard base colour for active edit boxes.
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base), standard.color(QPalette::Base));
}

}  // namespace
