// The pictures of the run's windows: the New Report Set view (both tabs) of a sample web site,
// and the progress window during a real run of that view's report set over the fixture logs of
// tests/data/run (the engine library bound, every report in HTML, Word and CSV with charts).
#pragma once

#include <QString>

// Saves UcNewReport.png, UcNewReport-Filters.png and FormRunning-Run.png into folder; false when
// one could not be made.
bool SaveRunWindows(const QString& folder);
