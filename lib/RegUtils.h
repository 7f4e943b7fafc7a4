// Registry values read and written in one call: each routine opens the key itself and closes it again.
// Failures never raise: reads give their default, writes are dropped, the others report by their result.
#pragma once

#include "platform/registry/Registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

// The value as text (an integer value as its decimal digits), cut at its first NUL byte; def when the key
// cannot be opened or the value does not exist. The key is created when missing. An empty valueName
// reads the key's default value.
std::string RegReadString(reg::Root root, std::string_view subKey, std::string_view valueName,
                          std::string_view def);
inline std::string RegReadStr(reg::Root root, std::string_view subKey, std::string_view valueName,
                              std::string_view def)
{
    return RegReadString(root, subKey, valueName, def);
}

// Writes a string value, creating the key when missing.
void RegWriteString(reg::Root root, std::string_view subKey, std::string_view valueName,
                    std::string_view value);

// The names of the subkeys in the registry's order (the key is created when missing); empty on failure.
std::vector<std::string> RegEnumSubKeys(reg::Root root, std::string_view subKey);

// Deletes a key that has no subkeys; true when it was deleted.
bool RegDeleteKeyStr(reg::Root root, std::string_view subKey);

}  // namespace qs::lib
