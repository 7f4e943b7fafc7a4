/*
 * Checks the mapping between controls and text lines: each control gives one CRLF-ended line, an
 * edit box its text and a radio button or check box "true" or "false", and the lines are read back
 * into the controls in the same order. FakeControl only records its text, its check state and how
 * often it was clicked, so the tests can see what loading changed. The file form of the lines is
 * checked to be GBK on disk and UTF-8 in memory.
 */
#include "lib/FormState.h"

#include "lib/FileUtils.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qs::lib;

// Click only counts, so a radio button that is checked while loading shows up as one click.
class FakeControl : public IStateControl {
public:
    FakeControl(TStateControlKind kind, std::string initialText, bool initiallyChecked = false)
        : m_kind(kind), text(std::move(initialText)), checked(initiallyChecked)
    {
    }
    TStateControlKind Kind() const override { return m_kind; }
    std::string Text() const override { return text; }
    void SetText(const std::string& value) override { text = value; }
    bool Checked() const override { return checked; }
    void SetChecked(bool value) override { checked = value; }
    void Click() override { ++clicks; }

    TStateControlKind m_kind;
    std::string text;
    bool checked;
    int clicks = 0;
};

constexpr auto kEdit = TStateControlKind::Edit;
constexpr auto kRadio = TStateControlKind::RadioButton;
constexpr auto kCheck = TStateControlKind::CheckBox;

TEST(FormState, TextHasOneLinePerControlAndAppends)
{
    // The UTF-8 text with its space is written as it is, one line per control and in the order
    // given.
    FakeControl name(kEdit, "中文 名称"), yes(kRadio, "", true), no(kRadio, ""), keep(kCheck, "", true);
    // The text already there is kept, and the lines are appended after it.
    std::string text = "x\r\n";
    FormStateToText({&name, &yes, &no, &keep}, text);
    EXPECT_EQ(text, "x\r\n中文 名称\r\ntrue\r\nfalse\r\ntrue\r\n");
}

TEST(FormState, LinesGoBackToTheirControls)
{
    struct Case {
        const char* text;
        const char* wantEdit1;
        bool wantRadio, wantCheck;
        int wantClicks;
        const char* wantEdit2;
    };
    // Before loading: edit1 "old", radio unchecked, check box checked, edit2 "old2".
    const Case cases[] = {
        {"new\r\ntrue\r\nfalse\r\nlast\r\n", "new", true, false, 1, "last"},
        {"new\r\ntrue\r\nfalse\r\nlast", "new", true, false, 1, "last"},  // no end after the last line
        {"true\r\nfalse\r\ntrue\r\nx\r\n", "old", false, true, 0, "x"},   // an edit box takes no "true"
        {"false\r\nyes\r\n1\r\n\r\n", "old", false, true, 0, ""},         // other lines leave buttons
        {"only\r\n", "only", false, true, 0, ""},  // lines run out: edit boxes empty, buttons stay
        {"", "", false, true, 0, ""},
    };
    for (const Case& c : cases) {
        FakeControl edit1(kEdit, "old"), radio(kRadio, ""), check(kCheck, "", true), edit2(kEdit, "old2");
        FormStateFromText({&edit1, &radio, &check, &edit2}, c.text);
        EXPECT_EQ(edit1.text, c.wantEdit1) << c.text;
        EXPECT_EQ(radio.checked, c.wantRadio) << c.text;
        EXPECT_EQ(radio.clicks, c.wantClicks) << c.text;
        EXPECT_EQ(check.checked, c.wantCheck) << c.text;
        EXPECT_EQ(edit2.text, c.wantEdit2) << c.text;
    }
}

TEST(FormState, FileRoundTripInGbkAndMissingFile)
{
    qs::test::TempDir dir;
    const std::string file = dir.Str() + "state.txt";
    FakeControl name(kEdit, "单位名称"), radio(kRadio, "", true), check(kCheck, "", false);
    // Saving writes the text in GBK; loading turns it back into UTF-8.
    SaveFormState({&name, &radio, &check}, file);
    // GBK on disk: 单 B5 A5, 位 CE BB, 名 C3 FB, 称 B3 C6.
    EXPECT_EQ(LoadFileToStr(file), "\xB5\xA5\xCE\xBB\xC3\xFB\xB3\xC6\r\ntrue\r\nfalse\r\n");

    FakeControl name2(kEdit, "x"), radio2(kRadio, ""), check2(kCheck, "", true);
    LoadFormState({&name2, &radio2, &check2}, file);
    EXPECT_EQ(name2.text, "单位名称");
    EXPECT_TRUE(radio2.checked);
    EXPECT_FALSE(check2.checked);

    // Saving again replaces the file rather than adding to it.
    SaveFormState({&check2}, file);
    EXPECT_EQ(LoadFileToStr(file), "false\r\n");

    FakeControl untouched(kEdit, "keep");
    // Loading from a missing file changes no control.
    LoadFormState({&untouched}, dir.Str() + "missing.txt");
    EXPECT_EQ(untouched.text, "keep");
}

}  // namespace
