// The per-report tax-code options that change the layout of some query lists ("_Resource\<report>
// _TaxCode.def" and ".txt" of the task folder).
#pragma once

#include <string>

namespace qs::api {

class TReport;

struct TAdvOption {
    std::string CodeGroup;
    std::string ValidateCode;
    std::string defaultCodes;
    std::string SortZb;
    bool decedent = false;
};

std::string GetTaxCodeTxtFile(const TReport& report);
std::string GetTaxCodeDefFile(const TReport& report);
// False, and the option untouched, without the .def file.
bool LoadTaxCodeOptions(const TReport& report, TAdvOption& option);
// A query list of an "SD" task whose own unit code begins "3202", with a group-definition cell and an
// indicator using SVAL(), and whose .def file exists.
bool HasTaxCodeOptions(const TReport& report);

}  // namespace qs::api
