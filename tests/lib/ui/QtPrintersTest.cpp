// Printer choice and paper of the program's printer object, headless. No printer is installed where the
// tests run, so the choice falls back as far as the system default (PDF output when there is none).
#include "lib/ui/QtPrinters.h"

#include "lib/Printers.h"
#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QPrinterInfo>

namespace qs::lib {
namespace {

class QtPrinters : public test::QtAppTest {
protected:
    App app;
};

TEST_F(QtPrinters, PrintersAreFoundIgnoringCase)
{
    const QStringList installed{"HP LaserJet", QString::fromUtf8("办公室-Printer"), "Canon"};
    struct Case {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"hp laserjet", 0}, Case{"办公室-PRINTER", 1}, Case{"CANON", 2},
                          Case{"Canon 2", -1}, Case{"", -1}}) {
        EXPECT_EQ(FindPrinterIndex(installed, c.name), c.index) << c.name;
    }
}

TEST_F(QtPrinters, AMissingPrinterFallsBackAndReportsFalse)
{
    RecordDefaultPrinterName("Gone-Printer-At-Start");
    const std::string system = QPrinterInfo::defaultPrinterName().toStdString();
    EXPECT_FALSE(SelectPrinter("No Such Printer"));
    EXPECT_EQ(CurrentPrinterName(), system);
    if (system.empty()) {
        EXPECT_EQ(GlobalPrinter().outputFormat(), QPrinter::PdfFormat);
    }
}

TEST_F(QtPrinters, TheStartPrinterIsTheSystemDefault)
{
    RecordDefaultPrinterName("stale");
    RecordStartupPrinter();
    EXPECT_EQ(DefaultPrinterName(), QPrinterInfo::defaultPrinterName().toStdString());
}

TEST_F(QtPrinters, PaperCodesAndSizes)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    struct Case {
        std::int16_t code;
        TIntPair size;  // tenths of a millimetre
    };
    for (const Case& c :
         {Case{9, {2100, 2970}}, Case{8, {2970, 4200}}, Case{1, {2159, 2794}}, Case{11, {1480, 2100}}}) {
        SCOPED_TRACE(c.code);
        SetPaperCode(printer, c.code);
        EXPECT_EQ(GetPaperCode(printer), c.code);
        TIntPair size;
        EXPECT_TRUE(GetPaperDimensions(printer, size));
        EXPECT_EQ(size, c.size);
        EXPECT_TRUE(IsStandardPaper(c.code));
    }
    SetPaperCode(printer, 30000);  // unknown to the print system: the paper stays
    EXPECT_EQ(GetPaperCode(printer), 11);
}

TEST_F(QtPrinters, CustomPaperSizeIsTheUserCode)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    SetCustomPaperSize(printer, {1500, 2000});
    EXPECT_EQ(GetPaperCode(printer), kUserPaperCode);
    EXPECT_FALSE(IsStandardPaper(GetPaperCode(printer)));
    TIntPair size;
    EXPECT_TRUE(GetPaperDimensions(printer, size));
    EXPECT_EQ(size, (TIntPair{1500, 2000}));
}

}  // namespace
}  // namespace qs::lib
