/*
 * Fills in a run's days and their engine times; the end bound is the midnight of the day after, so
 * a last day of 31 January gives an AfterDate of 1 February.
 */
#include "analyser/run/run_days.h"

#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_dates.h"

namespace RunDays {

void Set(ClsRunSettings& run, const LvDate::Date& first, const LvDate::Date& last) {
    run.FirstDate = first;
    run.LastDate = last;
    run.AfterDate = LvDate::AddDays(last, 1);
    run.FirstDateTime_t = EngineBinding::LocalDateToUtc(LvDate::AtMidnight(run.FirstDate));
    run.LastDateTime_t = EngineBinding::LocalDateToUtc(LvDate::AtMidnight(run.LastDate));
    run.AfterDateTime_t = EngineBinding::LocalDateToUtc(LvDate::AtMidnight(run.AfterDate));
}

}  // namespace RunDays
