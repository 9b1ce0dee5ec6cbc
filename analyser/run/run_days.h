// The days of a run: the first and last day chosen, the day after, and the three as engine times
// of their local midnight (EngineBinding::LocalDateToUtc), the form every pass compares with.
#pragma once

#include "analyser/common/lv_date.h"

class ClsRunSettings;

namespace RunDays {

// Sets FirstDate, LastDate, AfterDate and their engine times.
void Set(ClsRunSettings& run, const LvDate::Date& first, const LvDate::Date& last);

}  // namespace RunDays
