// The server data file: a version 3.0 package whose name ends with ".JMZ" and whose head carries the
// task's structure digest in place of its major version, so that the report server matches it to a task
// by structure. TBrindlenSubmit writes it for such names and the inherited packages for any other.
#pragma once

#include "packages/CustomSubmit.h"
#include "packages/DataPackage3.h"

namespace qs::packages {

// The version 3.0 writer whose "majorVersion" holds the task structure digest.
class TMyTRpMakeDataPackage : public TRpMakeDataPackage {
protected:
    std::string GetHeadValues() override;
};

class TBrindlenSubmit : public TDefaultCustomSubmit {
public:
    using TDefaultCustomSubmit::TDefaultCustomSubmit;

    bool MakePackage(const lib::TIntList& units, lib::TIntfPtr<lib::IProgress> progress,
                     const std::string& fileName) override;

private:
    void UnitStep(std::string& id, std::string& name, std::string& bbq, std::string& btype, std::string& upid,
                  bool& skip);
};

}  // namespace qs::packages
