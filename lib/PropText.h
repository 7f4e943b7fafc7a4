// Property texts: "name=value" lines joined by CR LF, every value stored escaped (EscapeStr), and most
// values written only when they differ from their defaults, so that a text lists what is not default.
// Names match without regard to case; writing a name again replaces its line; a new name goes last.
// Booleans are "true" and "false"; numbers never depend on the user's locale.
#pragma once

#include "lib/Records.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

class TIntList;

// Writers (text changes in place; a default is compared with the value exactly, case included).
void WritePropStr(std::string& text, std::string_view name, std::string_view value, std::string_view def);
void WritePropBoolText(std::string& text, std::string_view name, bool value);  // always
void WritePropBool(std::string& text, std::string_view name, bool value, bool def);
void WritePropInt(std::string& text, std::string_view name, std::int32_t value);  // always
void WritePropFloat(std::string& text, std::string_view name, double value);      // always, 15 digits
// Every line followed by CR LF; nothing for an empty list.
void WritePropStrings(std::string& text, std::string_view name, const std::vector<std::string>& strings);
// "x=<x>;y=<y>", always.
void WritePropPoint(std::string& text, std::string_view name, const TIntPair& point);
// Every value followed by ","; nothing for an empty list.
void WritePropIntList(std::string& text, std::string_view name, const TIntList& list);
// The short option text "zzexp=<zz>;hzexp=<escaped hz>", always.
void WritePropExp(std::string& text, std::string_view name, const TExp& exp);

// Readers.
// The stored value unquoted and unescaped; def when the name is absent or its value empty.
std::string ReadPropStr(std::string_view text, std::string_view name, std::string_view def);
// For a value that is not empty: whether it is exactly "true"; otherwise def.
bool ReadPropBool(std::string_view text, std::string_view name, bool def);
// The value as an integer; 0 when absent, empty or not a number.
std::int32_t ReadPropInt(std::string_view text, std::string_view name);
std::uint8_t ReadPropByte(std::string_view text, std::string_view name);  // the low 8 bits
TExp ReadPropExp(std::string_view text, std::string_view name);

// Appends each comma-separated piece as an integer (0 for a piece that is not a number); the list's own
// rules apply (a sorted list without duplicates ignores a value it holds); it is not cleared first.
// Nothing for a blank value.
void ReadPropIntList(std::string_view text, std::string_view name, TIntList& list);

}  // namespace qs::lib
