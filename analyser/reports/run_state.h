// The mark of the web of a run's pages, and what a run leaves in the program for the report
// writers: the pages that could not be written.
// Everything here runs on the user-interface thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analyser/reports/summary_hand_over.h"

namespace RunState {
// "(" + the home-page URL's length with at least four digits + ")" + the URL + " ".
[[nodiscard]] std::string MarkOfTheWebFor(std::string_view full_url);
// The mark of the web of a run of a site with this home page (its full URL): MarkOfTheWebFor it,
// "" for no home page. A run's context carries it (RunContext::mark_of_the_web), so the header of
// every analysis document, the HTML format's tableAct.htc and the library page of that run have
// it, whatever another run was given.
[[nodiscard]] std::string SiteMarkOfTheWeb(std::string_view home_page_url);

// The totals of the standing record (SummaryHandOver::Standing: contexts built outside a run);
// EngineBinding::ResetSummaryTotals clears it. A run hands its totals over in its own record.
[[nodiscard]] SummaryTotals& Summary();

// The pages and files of the report passes that could not be written (a full disk, a folder that
// went away), in the order they failed. The transforms add to it; the run controller reads it
// after each report to name the files to the user; cleared when a run begins. Each thread has a
// list of its own: the create pass moves what a worker thread adds to the run's (its own).
[[nodiscard]] std::vector<std::string>& UnwrittenFiles();
}  // namespace RunState
