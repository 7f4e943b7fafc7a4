// Copying and merging report data between datasets of the open task: the copier of the selected units of
// the current dataset into another dataset under one of four overwrite options, the merger of whole
// datasets (or of the selected units of each) into one, and the copy of one period of every unit into a
// dataset folder that the rounding balance works on.
#pragma once

#include "formula/OutTables.h"
#include "units/UnitTextFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qs::api {
class TBulkWrite;
class TReport;
class TRpDataset;
class TTask;
}  // namespace qs::api
namespace qs::lib {
class TIntList;
}

namespace qs::units::datasets {

class TDatasetReplacement;

// What happens to a unit that the target's information table already has.
enum TOverwriteOption : std::uint8_t {
    ooOverwrite = 0,  // "覆盖已存在的报表户"
    ooAsk = 1,        // "覆盖前询问"
    ooSkip = 2,       // "不覆盖存在的报表户,只追加不存在的报表户"
    ooReplace = 3,    // "完全替换原数据集": the target is made anew, so every unit is new
};

// The question for an existing unit: "用户：\"name\"的数据存在，是否覆盖此用户的数据？" with "覆盖" and
// "忽略" and the check box "以后不再询问" (then every later unit gets the same answer).
class TUnitOverwriteQuestion {
public:
    TUnitOverwriteQuestion();
    bool Ask(const std::string& unitName) { return m_question.Ask(Text(unitName)); }
    static std::string Text(const std::string& unitName);

private:
    TOverwriteQuestion m_question;
};

// Copies the selected units of the task's current dataset into the target dataset. The selection is the
// record numbers of the current information table; with fewer than two the current unit and every unit
// below it in the current period are copied.
class TExportData {
public:
    TExportData(api::TTask& task, const lib::TIntList& selected, std::string target, std::uint8_t option);
    virtual ~TExportData();
    TExportData(const TExportData&) = delete;
    TExportData& operator=(const TExportData&) = delete;

    // Checks the selection, makes the target folder and pairs each report's source and target tables
    // (a report's table missing from the target is created empty first).
    virtual void Prepare();
    // Copies the units; the target's "Userinfo.ini" then names the registered unit, "SameBBH=false".
    void Execute() { Run(); }
    virtual void Run();
    virtual void CloseTables();

protected:
    struct TTablePair {
        api::TReport* Report = nullptr;
        api::TRpDataset* Source = nullptr;
        api::TRpDataset* Target = nullptr;
        // The target had no record when the tables were paired: each key is written into it once, so none
        // is sought there.
        bool StartedEmpty = false;
    };

    // A unit the copy writes: its period (padded), its record key, and its record in the source's information
    // table.
    struct TTakenUnit {
        std::string Bbq;
        std::string Key;
        std::int64_t XxbRecNo = 0;
    };

    // The target's folder (the work folder of a replacement under option 3), ending with "/".
    std::string PrepareTarget();
    // Pairs every report with the target table in m_folder and the source table that source gives.
    void PairTables(const std::function<api::TRpDataset*(api::TReport&)>& source);
    // Decides on the unit the source's information table stands on: taken unless the target has it and the
    // option (or the answer to the question) keeps the target's records.
    void TakeUnit();
    bool ShouldOverwrite(const std::string& unitName);
    // Writes the taken units' records table by table, each source table walked once in key order, and
    // forgets them; the progress bar runs from `from` to `to` meanwhile.
    void WriteTakenUnits(int from, int to);
    std::vector<const TTakenUnit*> TakenUnits() const;
    void WriteFixedRecords(const TTablePair& pair);
    void WritePlanarRecords(const TTablePair& pair);

    api::TTask& m_task;
    const lib::TIntList& m_selected;
    formula::TOutTableCollection m_tables;
    std::vector<TTablePair> m_pairs;
    api::TRpDataset* m_sourceXxb = nullptr;
    api::TRpDataset* m_targetXxb = nullptr;
    bool m_targetXxbStartedEmpty = false;
    std::unordered_set<std::string> m_copiedKeys;            // the units this copy wrote or takes
    std::vector<TTakenUnit> m_taken;                         // taken, not written yet
    std::unordered_map<std::string, std::size_t> m_takenAt;  // key -> its place in m_taken
    std::string m_target;
    std::string m_folder;
    std::string m_title;
    std::uint8_t m_option;
    TUnitOverwriteQuestion m_question;
    std::unique_ptr<TDatasetReplacement> m_replacement;
    std::unique_ptr<api::TBulkWrite> m_bulk;  // the target tables' run of writes, ended by CloseTables
};

// Merges source datasets, one after another, into the target: every unit of every period of each source,
// or, with two or more units selected, the records of those units (found in each source by their key).
// A same-unit source gives its information table and its linked dataset's other tables. The target's
// "Userinfo.ini" is not written.
class TExportData1 : public TExportData {
public:
    TExportData1(api::TTask& task, const lib::TIntList& selected, std::vector<std::string> sources,
                 std::string target);

    void Prepare() override;
    void Run() override;
    void CloseTables() override;

private:
    std::vector<std::string> m_sources;
};

// The copy of the main-window actions: a same-unit target is rebuilt from its linked dataset instead (the
// option is then not used).
void CopyDataset(api::TTask& task, const lib::TIntList& selected, const std::string& target,
                 std::uint8_t option);
// The dataset's folder and an empty table of every report with data that has none yet there.
void CreateDatasetTables(api::TTask& task, const std::string& name);
void MergeDataset(api::TTask& task, const lib::TIntList& selected, const std::string& source,
                  const std::string& target);
// The target's own name (in any case) is left out of the sources.
void MergeDatasets(api::TTask& task, const lib::TIntList& selected, std::vector<std::string> names,
                   const std::string& target);

// Copies every unit of the period of the task's current information table into the tables of the reports
// in targetFolder (made when missing), from the reports' current tables: an existing unit only after the
// question (the first answer is yes); a variable-length report's rows of a copied unit are replaced. The
// record numbers of the information records written are added to recNos (each once).
void CopyPeriodData(const std::string& period, const std::string& targetFolder, lib::TIntList& recNos,
                    const std::vector<api::TReport*>& reports, api::TTask& task);

}  // namespace qs::units::datasets
