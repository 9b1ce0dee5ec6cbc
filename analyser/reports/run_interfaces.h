// The run framework's objects that the report header, the transforms and the report classes use
// together: the report (IReport), its stylesheet parameters, the output formats, the run and what
// a run leaves for the report writers, and the report categories.
#pragma once

#include "analyser/reports/cls_report_format.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/i_report.h"
#include "analyser/reports/report_categories.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/xsl_parameters.h"
