// A small report data table in a fresh folder for the tests of what pages and grids do with records: the
// fields CODE (6 characters) and NAME (10 characters), a tag "CODE" on the code (not selected: the table
// starts in record order), and records written by the table's own append.
#pragma once

#include <gtest/gtest.h>

#include "platform/xbase/Engine.h"
#include "platform/xbase/Index.h"
#include "share/api/storage/RpDataset.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <string>

namespace qs::test {

class RecordTableFixture : public ::testing::Test {
protected:
    RecordTableFixture()
    {
        xbase::TableIndex::Install(engine);
        engine.lockDelayMs = 10;
    }

    // A new table of n records: codes "01", "02", ... and names "n01", "n02", ...; on its first record.
    api::TRpDataset& MakeTable(int n)
    {
        table = std::make_unique<api::TRpDataset>(engine);
        table->FileNameOverride = (dir / "rows.dbf").string();
        table->FieldDefs = {{"CODE", 'C', 6, 0, true}, {"NAME", 'C', 10, 0, true}};
        table->TagDefs = {{"CODE", "CODE", "", xbase::code::kUniqueContinue, false}};
        table->CreateTable();
        for (int i = 1; i <= n; ++i) {
            const std::string code = (i < 10 ? "0" : "") + std::to_string(i);
            AddRecord(code, "n" + code);
        }
        table->GoTop();
        return *table;
    }
    void AddRecord(const std::string& code, const std::string& name)
    {
        table->AppendStart();
        table->SetFieldText("CODE", code);
        table->SetFieldText("NAME", name);
        table->PostAppend();
    }
    // Field texts of the live records in the table's current order: "CODE/NAME" separated by blanks.
    std::string TableRows()
    {
        std::string rows;
        table->GoTop();
        while (!table->Eof()) {
            rows +=
                (rows.empty() ? "" : " ") + table->GetFieldText("CODE") + "/" + table->GetFieldText("NAME");
            table->Next();
        }
        return rows;
    }

    xbase::Engine engine;
    TempDir dir;
    std::unique_ptr<api::TRpDataset> table;
};

}  // namespace qs::test
