// WebsiteCreation: makes a new web site on disk from the New Web Site wizard's answers: its two
// folders, the site with its Settings.xml, one log set (LogSets.xml), its stylesheets and the
// chart templates that are missing. The main window calls it after the wizard and then opens the
// site from disk; the demo site is made the same way.
//
// When the site cannot be made (its identifier and first save), nothing else is written and the
// site's folder is removed again, so no half-made site is left in the web-site list.
#pragma once

#include <functional>
#include <string>

#include "analyser/site/wizard_answers.h"

class ClsSettings;
class ClsWebsite;

namespace WebsiteCreation {

struct Outcome {
    enum class Kind {
        Created,               // id names the new site
        FoldersReady,          // MakeFolders: both folders exist
        LogFolderMissing,      // the local log folder could not be created (nothing made)
        ReportsFolderMissing,  // the reports folder could not be created (nothing made)
        SiteNotMade,           // the site could not be made; id is what it was to be called
    };
    Kind kind = Kind::SiteNotMade;
    std::string id;
};

// Gives a new site its identifier and folder and saves it (ClsWebsite::Realize); tests put a
// failing one in its place.
using RealizeFn = std::function<bool(ClsWebsite&)>;

// Creates the local log folder and the reports folder where missing: FoldersReady when both
// exist.
[[nodiscard]] Outcome MakeFolders(const WizardAnswers& answers);

// Creates both folders (MakeFolders), then the site. Shows no message: the caller tells the user
// (FailureMessage).
[[nodiscard]] Outcome Create(const WizardAnswers& answers, ClsSettings& settings,
                             const RealizeFn& realize = {});

// The text the user is shown for an outcome other than Created (critical icon); the answers name
// the folder that could not be created.
[[nodiscard]] std::string FailureMessage(const Outcome& outcome, const WizardAnswers& answers);

}  // namespace WebsiteCreation
