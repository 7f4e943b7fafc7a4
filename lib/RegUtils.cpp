/*
 * Each routine builds its own TRegistry on the given root and does one read, write, listing or
 * delete. Registry failures thrown as the platform Exception are caught here, so callers get the
 * default, an empty list, false, or a silently dropped write. Opening with true creates a missing
 * key, so even the readers can leave a new empty key behind.
 */
#include "lib/RegUtils.h"

#include "platform/base/Error.h"

namespace qs::lib {

std::string RegReadString(reg::Root root, std::string_view subKey, std::string_view valueName,
                          std::string_view def)
{
    try {
        reg::TRegistry r(root);
        if (!r.OpenKey(subKey, true)) return std::string(def);
        // The stored type picks the conversion: no value gives def, an integer becomes its decimal
        // digits, and a string falls through to the read below.
        switch (r.GetDataType(valueName)) {
        case reg::DataType::None: return std::string(def);
        case reg::DataType::Integer: return std::to_string(r.ReadInteger(valueName));
        case reg::DataType::String: break;
        }
        std::string value = r.ReadString(valueName);
        // find gives npos when there is no NUL, and substr(0, npos) keeps the whole string;
        // "abc\0x" gives "abc".
        return value.substr(0, value.find('\0'));
    } catch (const Exception&) {
        return std::string(def);
    }
}

void RegWriteString(reg::Root root, std::string_view subKey, std::string_view valueName, std::string_view value)
{
    try {
        reg::TRegistry r(root);
        if (r.OpenKey(subKey, true)) r.WriteString(valueName, value);
    } catch (const Exception&) {
    }
}

std::vector<std::string> RegEnumSubKeys(reg::Root root, std::string_view subKey)
{
    try {
        reg::TRegistry r(root);
        if (!r.OpenKey(subKey, true)) return {};
        return r.GetKeyNames();
    } catch (const Exception&) {
        return {};
    }
}

bool RegDeleteKeyStr(reg::Root root, std::string_view subKey)
{
    try {
        // No key is opened first: the delete is made straight from the root, and its result is
        // passed on.
        return reg::TRegistry(root).DeleteKey(subKey, false);
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace qs::lib
