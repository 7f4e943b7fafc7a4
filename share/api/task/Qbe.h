// Query-by-example conditions: the conditions that narrow the unit list to the units whose data meet
// them, each with the connector that joins it to the conditions before it. The task evaluates them for
// each record of the information table.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {

class ICompiledCondition;
class TDataCell;
class TQBECollections;
class TReport;
class TTask;

// An item of a collection. Copying between items works only between items of the same class.
class TCollectionItem {
public:
    virtual ~TCollectionItem() = default;
    virtual std::string ClassName() const = 0;
    // Raises ClassName() + " can not assign to " + dest's class name unless this class knows dest's.
    virtual void AssignTo(TCollectionItem& dest) const;
};

class TQBEItem : public TCollectionItem {
public:
    explicit TQBEItem(TQBECollections* collection);
    ~TQBEItem() override;
    TQBEItem(const TQBEItem&) = delete;
    TQBEItem& operator=(const TQBEItem&) = delete;

    std::string ClassName() const override { return "TQBEItem"; }
    void AssignTo(TCollectionItem& dest) const override;

    // Stores the text; unless it is a keyword, parses it with the value provider of the item's report.
    void SetCondition(const std::string& text);
    const std::string& GetCondition() const { return m_condition; }
    // The condition is one of "CHECKQBE", "CheckTag", "UPIDEXIST", "BTYPE=0", "USERLIST", "WCheckTag".
    bool IsKeyword() const;
    // A keyword for the information table's current record; otherwise true without a parsed formula,
    // else the formula's value.
    bool Evaluate();
    // Whether the item's value follows from the kind (BTYPE) of a record of task's information table alone,
    // so that a walk along its index can test the keys without reading the records.
    bool DecidedByKind(const TTask& task) const;
    // Evaluate for a record of that kind (BTYPE without blanks); only where DecidedByKind holds.
    bool EvaluateKind(std::string_view btype) const;
    bool GetIsOr() const { return !Connector; }
    void SetIsOr(bool flag) { Connector = !flag; }
    bool HasCompiledFormula() const { return m_compiled != nullptr; }

    bool Connector = true;  // true: AND with the result so far; false: OR
    TReport* Report = nullptr;
    std::string TypedText;
    std::string Caption;
    std::string StoredText;
    bool Active = true;
    std::vector<std::unique_ptr<TDataCell>> Cells;

private:
    TTask* Task() const;
    TQBECollections* m_collection;
    std::string m_condition;
    std::unique_ptr<ICompiledCondition> m_compiled;
};

class TQBECollections {
public:
    explicit TQBECollections(TTask* task = nullptr) : Task(task) {}
    TQBEItem& Add();
    TQBEItem& Insert(int index);
    TQBEItem& GetItem(int index) const { return *m_items.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Delete(int index);
    void Clear() { m_items.clear(); }

    // The task whose information table keywords are evaluated on (an item's report's task comes first).
    TTask* Task;

private:
    std::vector<std::unique_ptr<TQBEItem>> m_items;
};

// Whether TTask::EvaluateQbe follows from the kind of the information table's record alone (every item
// decided by kind), and its value for a record of that kind (BTYPE trimmed): a query then reads index keys,
// not records.
bool QbeDecidedByKind(const TTask& task, const TQBECollections& items);
bool EvaluateQbeKind(const TTask& task, const TQBECollections& items, std::string_view btype);

}  // namespace qs::api
