// What the report model and the task book use of the summary along the unit tree (subsystem 7): the
// summary that a save runs when the summary action left one pending. Without it nothing is summed.
#pragma once

#include <string>

namespace qs::api {

class TTask;

class ISummarySeam {
public:
    virtual ~ISummarySeam() = default;
    static ISummarySeam& Absent();

    // Sums the summary unit userid of the current period from the units below it over the task's data
    // reports: recursive sums every lower summary unit first, upward every upper summary unit afterwards.
    // True when records of upper summary units were appended on the way (the unit list shows them anew).
    virtual bool SumUnit(TTask& task, const std::string& userid, bool recursive, bool upward) = 0;
};

class TAbsentSummarySeam : public ISummarySeam {
public:
    bool SumUnit(TTask&, const std::string&, bool, bool) override { return false; }  // nothing is summed
};

}  // namespace qs::api
