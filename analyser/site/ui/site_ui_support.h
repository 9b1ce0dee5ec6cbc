// What the web-site windows share: the name sample drawn as reports show it, the documents folder
// reports are proposed under, a titled frame holding a layout, and the checks of a site's name,
// home page and reports folder as both the wizard and Properties make them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/entry_rules.h"

class QWidget;
class QLabel;
class QLayout;
class QString;

namespace SiteUi {

// The label that shows the site's name as the top of a report shows it (Verdana, bold).
[[nodiscard]] QLabel* NameSampleLabel(QWidget* parent, const char* object_name, int point_size);

// A field's caption on one line (CaptionLabel wraps, which breaks short captions beside a field).
[[nodiscard]] QLabel* FieldLabel(QWidget* parent, const char* object_name, const QString& text);

// The user's documents folder; "" when the desktop names none.
[[nodiscard]] std::string DocumentsFolder();

// A frame with a title around the layout.
[[nodiscard]] QWidget* Frame(QWidget* parent, const QString& title, QLayout* layout);

// The names the checks give the fields in their messages.
inline constexpr std::string_view kSiteNameField = "Web site name";
inline constexpr std::string_view kHomePageField = "Home page URL";
inline constexpr std::string_view kReportsFolderField = "Reports folder";

// EntryRules::SiteName against the names of the user's stored sites, except the one stored in
// the folder except_id ("" for a new site).
[[nodiscard]] EntryRules::Problem SiteNameProblem(std::string_view name,
                                                  std::string_view except_id);
// EntryRules::WebAddress for the home page.
[[nodiscard]] EntryRules::Problem HomePageProblem(std::string_view url);
// EntryRules::ReportsFolder against the user's home and documents folders.
[[nodiscard]] EntryRules::Problem ReportsFolderProblem(std::string_view folder);
// What Auto-select proposes as the reports folder for the name (the site stored in except_id, ""
// for a new one); nullopt after telling the user why the name gives none (no name, or one that
// SiteNameProblem refuses).
[[nodiscard]] std::optional<std::string> AutoSelectReportsFolder(std::string_view name,
                                                                 std::string_view except_id);

}  // namespace SiteUi
