// A DBF file read from its bytes alone, for tests that check what the program wrote without its own
// table engine.
#pragma once

#include "lib/RtlText.h"

#include <bit>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qs::app {

// The records of a DBF file read from its bytes alone, without the table engine: the header gives the
// record count (bytes 4-7), the header and record lengths (8-9, 10-11), and the field descriptors (32 bytes
// each from byte 32 up to the 0x0D mark) give each field's name (0-10) and width (16); fields follow the
// deletion flag in descriptor order.
struct TRawTable {
    struct TField {
        std::string Name;
        int Offset = 0;
        int Width = 0;
    };
    std::vector<TField> Fields;
    std::vector<std::string> Records;

    explicit TRawTable(const std::string& bytes)
    {
        const auto u8 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at)));
        };
        const std::uint32_t count = u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24;
        const std::uint32_t headerLength = u8(8) | u8(9) << 8, recordLength = u8(10) | u8(11) << 8;
        int offset = 1;
        for (std::size_t at = 32; bytes.at(at) != '\x0D'; at += 32) {
            std::string name = bytes.substr(at, 11);
            name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
            const int width = static_cast<int>(u8(at + 16));
            Fields.push_back({name, offset, width});
            offset += width;
        }
        for (std::uint32_t i = 0; i < count; ++i)
            Records.push_back(bytes.substr(headerLength + i * recordLength, recordLength));
    }
    const TField& Field(const std::string& name) const
    {
        for (const TField& field : Fields)
            if (field.Name == name) return field;
        throw std::runtime_error("no field " + name);
    }
    std::string Text(const std::string& record, const std::string& name) const
    {
        const TField& field = Field(name);
        return lib::Trim(
            record.substr(static_cast<std::size_t>(field.Offset), static_cast<std::size_t>(field.Width)));
    }
    // An 8-byte floating-point field ("B"), stored little-endian.
    double Double(const std::string& record, const std::string& name) const
    {
        const TField& field = Field(name);
        if (field.Width != 8) throw std::runtime_error("not an 8-byte field " + name);
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | static_cast<unsigned char>(record[static_cast<std::size_t>(field.Offset + i)]);
        return std::bit_cast<double>(bits);
    }
    // The record is marked deleted.
    static bool Deleted(const std::string& record) { return !record.empty() && record[0] == '*'; }
    // Records by their key: period, unit code, unit kind.
    std::map<std::string, std::string> ByKey() const
    {
        std::map<std::string, std::string> records;
        for (const std::string& record : Records)
            records[Text(record, "BBQ") + "|" + Text(record, "USERID") + "|" + Text(record, "BTYPE")] = record;
        return records;
    }
};

}  // namespace qs::app
