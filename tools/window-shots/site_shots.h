// The pictures of the web-site windows and the spam windows: every step of the New Web Site
// wizard, every tab of the Web Site Properties dialog on a sample site, the spam list with its
// entry dialog and the spam import of the fixture Referrers report (the engine library bound for
// the spam list).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ClsPathType;
class QWidget;

// A special-path rule of the sample site: path and content type.
std::shared_ptr<ClsPathType> SamplePath(const std::string& path, std::int32_t type);

// Shows the window, saves it as <folder>/<object name><suffix>.png and hides it; false on failure.
using SaveWindow = std::function<bool(QWidget& window, const QString& suffix)>;

// FormWizardNew-Step<n>.png, FormWebsiteProperties-<Tab>.png, FormSpam.png,
// FormSpamReferrer.png and FormImportSpam.png; false when one could not be made.
bool SaveSiteWindows(const SaveWindow& save);
