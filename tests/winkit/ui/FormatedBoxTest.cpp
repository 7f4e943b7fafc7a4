/*
 * Tests the formatted-box layer. It checks box classes chosen by the first registered class that
 * accepts a cell, and the TBoxRef handle that counts references to a box and its window. It also
 * checks colour and font setters that skip unchanged values, cell fonts turned into QFont, the
 * drawn middle line, and clicks passed on to the sheet beneath. CodeBox counts live instances,
 * redraws and font changes through overrides that still call the base; Sheet records the positions
 * of presses. The fixture installs the kit into a task-report fixture app.
 */
#include "winkit/ui/FormatedBox.h"

#include "tests/support/QtAppTest.h"
#include "tests/support/api/DataCellFixture.h"
#include "winkit/Install.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <vector>

namespace qs::winkit {
namespace {

// A box of code cells that counts what the base asks of it.
class CodeBox : public TFormatedBox {
public:
    static bool Accepts(const api::TDataCell& cell) { return cell.CodeInput != 0; }
    // Counts live CodeBox objects, so the tests can see exactly when the last reference destroys
    // one.
    static inline int alive = 0;
    CodeBox() { ++alive; }
    ~CodeBox() override { --alive; }
    int redraws = 0;
    int fontChanges = 0;

protected:
    void Redraw() override
    {
        ++redraws;
        TFormatedBox::Redraw();
    }
    void FontChanged() override
    {
        ++fontChanges;
        TFormatedBox::FontChanged();
    }
};

// Accepts code cells too, and every logical cell.
class LogicalBox : public TFormatedBox {
public:
    static bool Accepts(const api::TDataCell& cell)
    {
        // LogicalBox also accepts code cells, but CodeBox is registered first and so serves them.
        return cell.CodeInput != 0 || cell.DataType == api::dtL;
    }
};

// The window a box sits in: it records the left-button presses it is sent.
class Sheet : public QWidget {
public:
    std::vector<QPoint> presses;

protected:
    void mousePressEvent(QMouseEvent* e) override { presses.push_back(e->position().toPoint()); }
};

class FormatedBoxes : public test::QtAppTestOf<test::TaskReportFixture> {
protected:
    // Install connects the kit to the model, which is what lets a model cell's GetBox hand out a
    // kit box.
    FormatedBoxes() { Install(app); }
};

TEST_F(FormatedBoxes, TheFirstRegisteredClassThatAcceptsACellServesIt)
{
    // Registration order matters: the first class whose Accepts returns true serves the cell.
    RegisterBoxClass<CodeBox>();
    RegisterBoxClass<LogicalBox>();
    api::TDataCell& code = Cell(0);
    code.CodeInput = 1;
    code.Value = "01";
    api::TDataCell& logical = Cell(1);
    logical.DataType = api::dtL;
    EXPECT_NE(dynamic_cast<const TBoxClassOf<CodeBox>*>(FindBoxClass(code)), nullptr);
    EXPECT_NE(dynamic_cast<const TBoxClassOf<LogicalBox>*>(FindBoxClass(logical)), nullptr);

    // The model's cell gets its box through the seam, bound to it and holding its value.
    IFormatedBox* box = KitBoxOf(code.GetBox());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(dynamic_cast<CodeBox*>(&box->GetBox()), nullptr);
    EXPECT_EQ(box->GetCell(), &code);
    EXPECT_EQ(box->GetText(), "01");
    EXPECT_FALSE(box->GetWindow().IsVisible());

    // A number cell without code input matches neither class, so it gets no class and no box.
    logical.DataType = api::dtN;
    EXPECT_EQ(FindBoxClass(logical), nullptr);
    EXPECT_EQ(logical.GetBox(), nullptr);  // shown without a box
}

TEST_F(FormatedBoxes, TheLastReferenceDestroysTheBoxAndItsWindowWhoeverElseHeldTheWidget)
{
    {
        // A box made without a parent has a window of its own; the QPointer shows when that window
        // goes.
        TBoxRef box = TFormatedBox::Make<CodeBox>(nullptr);
        QPointer<QWidget> window = box->GetWindow().GetHandle();
        TBoxRef second = box;
        // RefCount counts the TBoxRef copies, two here; the box lives until both are reset.
        EXPECT_EQ(box->GetBox().RefCount(), 2);
        box.Reset();
        EXPECT_EQ(CodeBox::alive, 1);
        second.Reset();
        EXPECT_EQ(CodeBox::alive, 0);
        EXPECT_TRUE(window.isNull());
    }
    // A sheet that goes first takes the widget only; the box stays until its last reference.
    TBoxRef box = TFormatedBox::Make<CodeBox>(nullptr);
    auto sheet = std::make_unique<QWidget>();
    // The box's window becomes a child of the sheet, so deleting the sheet deletes the widget but
    // not the box.
    box->SetParentHandle(sheet.get());
    EXPECT_EQ(box->GetParentHandle(), sheet.get());
    sheet.reset();
    EXPECT_EQ(CodeBox::alive, 1);
    EXPECT_FALSE(box->GetWindow().HasHandle());
    box.Reset();
    EXPECT_EQ(CodeBox::alive, 0);
}

TEST_F(FormatedBoxes, UnchangedColoursAndFontsChangeNothing)
{
    TBoxRef ref = TFormatedBox::Make<CodeBox>(nullptr);
    auto& box = static_cast<CodeBox&>(ref->GetBox());
    // Setting white causes no redraw, so white is already the box's colour; the different colour
    // after it redraws once.
    box.SetColor(ui::clWhite);
    EXPECT_EQ(box.redraws, 0);
    box.SetColor(0x00FFFF);
    EXPECT_EQ(box.redraws, 1);

    const int before = box.fontChanges;
    lib::TFont font = box.GetFont();
    box.SetFont(font);
    EXPECT_EQ(box.fontChanges, before);
    // A white font colour is stored as 0x111111 so the text stays visible, and the new size
    // reaches the widget's font.
    font.Color = 0xFFFFFF;
    font.Size = 12;
    box.SetFont(font);
    EXPECT_EQ(box.fontChanges, before + 1);
    EXPECT_EQ(box.GetFont().Color, 0x111111);  // white becomes nearly black
    EXPECT_EQ(box.GetHandle()->font().pointSize(), 12);
}

TEST_F(FormatedBoxes, ChineseFamilyNamesOfCellsGetTheSystemsCjkFont)
{
    // Size 9 at scale 2.0 gives 18 points, and fsBold gives a bold font.
    const QFont font = QFontOf(lib::TFont{"宋体", 9, lib::fsBold, 0}, 2.0f);
    EXPECT_EQ(font.pointSize(), 18);
    EXPECT_TRUE(font.bold());
    const QFontMetrics metrics(font);
    // Each character must be present in the chosen font, so the result is a font that covers
    // Chinese text.
    for (const QString& text : {QStringLiteral("农业"), QStringLiteral("单击插入新的数据行")})
        for (const QChar c : text) EXPECT_TRUE(metrics.inFont(c)) << int(c.unicode());
}

TEST_F(FormatedBoxes, TheMiddleLineIsDrawnUnlessItIsEmpty)
{
    TBoxRef ref = TFormatedBox::Make<CodeBox>(nullptr);
    TFormatedBox& box = ref->GetBox();
    // At 40 by 20 the middle line crosses pixel (20, 10), while (20, 3) lies off it and must never
    // be red.
    box.SetBounds(0, 0, 40, 20);
    const QRgb red = qRgb(255, 0, 0);
    struct Case {
        lib::TBorderLine line;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {{0x0000FF, 1, lib::psSolid}, true},  // red, in the cells' BGR order
        {{0x0000FF, 0, lib::psSolid}, false},
        {{0x0000FF, 1, lib::psClear}, false},
    };
    for (const Case& c : cases) {
        box.SetMiddleLine(c.line);
        const QImage image = box.GetHandle()->grab().toImage();
        EXPECT_EQ(image.pixel(20, 10) == red, c.drawn) << int(c.line.Width) << int(c.line.Style);
        EXPECT_NE(image.pixel(20, 3), red);
    }
    // Reading back after the last case gives its psClear style.
    EXPECT_EQ(box.GetMiddleLine().Style, lib::psClear);
}

TEST_F(FormatedBoxes, ClicksOnABoxReachTheSheetWhereTheyHappened)
{
    Sheet sheet;
    sheet.resize(200, 100);
    TBoxRef box = TFormatedBox::Make<CodeBox>(nullptr);
    box->SetParentHandle(&sheet);
    // The box sits at (10, 20) on the sheet, so a click at (5, 5) inside it reaches the sheet as
    // (15, 25).
    box->GetWindow().SetBounds(10, 20, 50, 20);
    box->Show();
    sheet.show();
    QTest::mouseClick(box->GetWindow().GetHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    // Lets any queued press reach the sheet before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.presses, std::vector<QPoint>{QPoint(15, 25)});
}

}  // namespace
}  // namespace qs::winkit
