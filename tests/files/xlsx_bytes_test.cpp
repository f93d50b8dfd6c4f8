// The workbook's container, on every platform the export is built for (the Windows build runs this under
// wine); its cells are read back by other readers in xlsx_export_test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/xlsx_export.h"

namespace sarvik {
namespace {

TEST(XlsxBytes, AreAZipHoldingTheWorkbookAndItsSheet) {
    if (!xlsx_available()) {
        EXPECT_EQ(xlsx_bytes({}, "").error(), "this build cannot write .xlsx files");
        GTEST_SKIP() << "built without libxlsxwriter";
    }
    TableRow item;
    item.id = "id_1";
    item.cells = {"1",     "Straight Duct", "W=500.0 | H=300.0 | L=1200.0", "1.920", "24", "0.7",
                  "10.83", "12.45"};
    auto bytes = xlsx_bytes({item}, "Dimensions (mm)");
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(bytes->substr(0, 4), std::string("PK\x03\x04", 4));
    for (const char* part : {"[Content_Types].xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml",
                             "xl/styles.xml", "xl/sharedStrings.xml"}) {
        EXPECT_NE(bytes->find(part), std::string::npos) << part;
    }
}

}  // namespace
}  // namespace sarvik
