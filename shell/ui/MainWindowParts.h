// What the main window's source files share: the text conversion at the widget, the item roles of the
// unit grid and the action groups that keep one check mark.
#pragma once

#include <QApplication>
#include <QString>

#include <string>
#include "platform/ui/qt/QtText.h"

namespace qs::shell::ui {

// The hourglass for a scope, put back however the scope ends.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The data of the unit grid's code column.
enum UnitRole { kUserid = Qt::UserRole, kBtype, kUpid, kRecNo };

// The tab-label kinds 0 code, 1 alias, 2 full name.
inline const char* const kTabLabelActions[] = {"aShortName", "aAlias", "aFullName"};

// The block statistic kinds 0 to 5 of status panel 4.
inline const char* const kAggregateActions[] = {"ASumNone", "aSumAverage", "aSumMax",
                                                "aSumMin",  "aSumCount",   "aSumSum"};

}  // namespace qs::shell::ui
