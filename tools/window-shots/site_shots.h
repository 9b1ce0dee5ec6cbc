// The pictures of the web-site windows and the spam windows: every step of the New Web Site
// wizard, every tab of the Web Site Properties dialog on a sample site, the spam list with its
// entry dialog and the spam import of the fixture Referrers report (the engine library bound for
// the spam list).
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Shows the window, saves it as <folder>/<object name><suffix>.png and hides it; false on failure.
using SaveWindow = std::function<bool(QWidget& window, const QString& suffix)>;

// FormWizardNew-Step<n>.png, FormWebsiteProperties-<Tab>.png, FormSpam.png,
// FormSpamReferrer.png and FormImportSpam.png; false when one could not be made.
bool SaveSiteWindows(const SaveWindow& save);
