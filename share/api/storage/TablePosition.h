// Keeps a table's record and index tag for a scope: work that walks or seeks other records puts both back
// when it ends, also when it raises.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpRecord.h"

namespace qs::api {

class TTablePosition {
public:
    // With a tag name, that tag is selected for the scope when the table has it.
    explicit TTablePosition(xbase::Table& table, std::string_view tag = {})
        : m_table(table), m_index(xbase::TableIndex::Of(table)), m_recNo(table.Eof() ? 0 : table.RecNo())
    {
        m_tag = m_index ? m_index->Selected() : nullptr;
        if (m_index && !tag.empty())
            if (xbase::IndexTag* wanted = m_index->FindTag(tag)) m_index->Select(wanted);
    }
    ~TTablePosition()
    {
        try {
            if (m_index && !(m_keep && m_keepTag)) m_index->Select(m_tag);
            if (!m_keep) DbfGoRecord(m_table, m_recNo);
        } catch (const std::exception&) {
            // Only reached while another failure is on its way out; that one is the one to report.
        }
    }
    TTablePosition(const TTablePosition&) = delete;
    TTablePosition& operator=(const TTablePosition&) = delete;

    // Leaves the table on the record it stands on now (the tag is still restored unless keepTag).
    void KeepRecord(bool keepTag = false)
    {
        m_keep = true;
        m_keepTag = keepTag;
    }

private:
    xbase::Table& m_table;
    xbase::TableIndex* m_index;
    xbase::IndexTag* m_tag = nullptr;
    std::int64_t m_recNo;
    bool m_keep = false;
    bool m_keepTag = false;
};

// Walks only the records of one key range of a tag for a scope: the tag is selected and restricted to keys
// from low to high; afterwards the range goes and the tag selected before is selected again, also when the
// work raises. The record the table stands on is left as the work left it.
class TTableRange {
public:
    TTableRange(xbase::Table& table, std::string_view tag, std::string_view low, std::string_view high)
        : m_index(xbase::TableIndex::Of(table))
    {
        m_tag = m_index ? m_index->Selected() : nullptr;
        xbase::IndexTag* wanted = m_index && !tag.empty() ? m_index->FindTag(tag) : nullptr;
        if (!wanted) return;
        m_index->Select(wanted);
        m_index->SetScope(low, high);
        m_set = true;
    }
    ~TTableRange()
    {
        if (!m_set) return;
        m_index->ClearScope();
        m_index->Select(m_tag);
    }
    TTableRange(const TTableRange&) = delete;
    TTableRange& operator=(const TTableRange&) = delete;

private:
    xbase::TableIndex* m_index;
    xbase::IndexTag* m_tag = nullptr;
    bool m_set = false;
};

}  // namespace qs::api
