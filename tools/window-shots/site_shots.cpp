/*
 * Fills the web-site windows and the spam windows with sample data and passes them to the caller's
 * save function, which decides where the pictures go. SaveSiteWindows goes through three groups,
 * and a failure in one does not keep the next from being drawn. The wizard and the properties
 * dialog work from the shipped technology table. The spam group needs more: it binds the engine
 * itself, writes a small cache file for the spam list to load, and undoes both when its windows
 * are gone.
 */
#include "tools/window-shots/site_shots.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <fstream>
#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/config/cls_path_types.h"
#include "analyser/logs/spam_mgr.h"
#include "analyser/ui/logs/form_import_spam.h"
#include "analyser/ui/logs/form_spam.h"
#include "analyser/ui/logs/form_spam_referrer.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/site/cls_website.h"
#include "analyser/ui/site/form_website_properties.h"
#include "analyser/ui/site/form_wizard_new.h"

namespace {

std::string ShippedTechDefaults() {
    return std::string(LV_CONFIG_DATA_DIR) + "/TechDefaults.XML";
}

bool SaveWizard(const SaveWindow& save) {
    FormWizardNew wizard;
    wizard.TechDefaultsPath = ShippedTechDefaults();
    wizard.Init();
    // The answers are all given before the first step is shown, so the pictures show filled pages.
    // Ids 1 and 4 are the same two technologies that SaveProperties restores with the list "1 4".
    wizard.SetAnswer_HomePageUrl("http://www.example.com/");
    wizard.SetAnswer_WebSiteName("Example & Sons Shop");
    wizard.SetAnswer_ReportsFolder("/home/me/Documents/Logvane 2006 Reports/Example & Sons Shop");
    wizard.SetTechnologyTicked(1, true);
    wizard.SetTechnologyTicked(4, true);
    wizard.SetAnswer_Where(WizardAnswers::kWhereDownload);
    wizard.SetAnswer_LocalFullPath("/home/me/.local/share/Logvane 2006/Downloaded Logs/Website1");
    wizard.SetAnswer_FtpHostName("ftp.example.com");
    wizard.SetAnswer_FtpLogsDir("/logs/");
    wizard.SetAnswer_FtpUserName("webmaster");
    bool ok = true;
    for (int step = FormWizardNew::kFirstStep; step <= FormWizardNew::kLastStep; ++step) {
        wizard.ShowStep(step);
        // The save call comes first in the expression, so the remaining steps are still drawn
        // after one has failed.
        ok = save(wizard, QStringLiteral("-Step") + QString::number(step)) && ok;
    }
    return ok;
}

bool SaveProperties(const SaveWindow& save) {
    ClsWebsite site;
    site.Title = "Example & Sons Shop";
    site.SetHomePageUrl("http://www.example.com/shop/");
    site.ReportsFolder = "/home/me/Documents/Logvane 2006 Reports/Example & Sons Shop";
    site.UserTrackers = "uid";
    site.SessionTrackers = "PHPSESSID JSESSIONID=";
    (void)site.FileTypes.RestoreDefaults(true, "1 4", ShippedTechDefaults());
    site.PathTypes.Add(SamplePath("/cgi-bin/download.exe", 5));
    site.PathTypes.Add(SamplePath("/shop/item*", 2));
    FormWebsiteProperties form;
    form.TechDefaultsPath = ShippedTechDefaults();
    // The form points at the local site, which is declared earlier and therefore outlives it.
    form.Website = &site;
    form.Init();
    // Pairs a tab with the ending of its picture's name. The general tab has an empty ending and
    // gets the bare window name, while the file types tab gives
    // FormWebsiteProperties-FileTypes.png.
    const struct {
        int tab;
        const char* suffix;
    } tabs[] = {{FormWebsiteProperties::kTabGeneral, ""},
                {FormWebsiteProperties::kTabFileTypes, "-FileTypes"},
                {FormWebsiteProperties::kTabSpecialPaths, "-SpecialPaths"},
                {FormWebsiteProperties::kTabWebServer, "-WebServer"},
                {FormWebsiteProperties::kTabXslTemplates, "-XslTemplates"},
                {FormWebsiteProperties::kTabAdvanced, "-Advanced"}};
    bool ok = true;
    for (const auto& tab : tabs) {
        form.TabMain()->setCurrentIndex(tab.tab);
        ok = save(form, QString::fromLatin1(tab.suffix)) && ok;
    }
    return ok;
}

bool SaveSpamWindows(const SaveWindow& save) {
    std::string error;
    if (!EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error)) {
        std::fprintf(stderr, "the engine could not be bound: %s\n", error.c_str());
        return false;
    }
    QTemporaryDir work;
    const std::string cache = (work.path() + QStringLiteral("/SpamCache.CSV")).toStdString();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before InitSpam is given its path. Binary mode keeps the \r\n line ends exactly as written
    // on platforms that would translate them.
    std::ofstream(cache, std::ios::binary)
        << "1,0,0,cheap-pills.example,-\r\n1,0,0,casino.example,/bonus/*\r\n"
           "0,12,1,seo-links.example,/\r\n1,0,0,spam-host.example,/offers/?ref=*\r\n";
    // Any spam list left from earlier is let go first, so that the windows show the sample cache.
    SpamMgr::UninitSpam();
    SpamMgr::InitSpam(cache);
    bool ok = true;
    {
        // The windows live in blocks of their own, so they are destroyed before the spam list and
        // the engine are taken down at the end.
        FormSpam spam;
        spam.Init();
        // Rows count from 0, so this selects the second one. With fewer rows topLevelItem returns
        // null and nothing would be selected.
        spam.ListMain()->setCurrentItem(spam.ListMain()->topLevelItem(1));
        ok = save(spam, {}) && ok;
    }
    {
        FormSpamReferrer entry;
        // Host and path repeat the second line of the cache written above.
        entry.HostPattern = "casino.example";
        entry.PathPattern = "/bonus/*";
        entry.Init();
        ok = save(entry, {}) && ok;
    }
    {
        FormImportSpam import;
        import.ReferrersXmlPath = LV_SPAM_IMPORT_FIXTURE;
        import.Load();
        import.ListMain()->setCurrentItem(import.ListMain()->topLevelItem(0));
        ok = save(import, {}) && ok;
    }
    // The spam list goes before the engine it was loaded with, the reverse of the order in which
    // they were set up.
    SpamMgr::UninitSpam();
    Services::Replace(&Services::engine, nullptr);
    return ok;
}

}  // namespace

// Kept outside the unnamed namespace because window_shots.cpp builds its own Special Paths sample
// with it.
std::shared_ptr<ClsPathType> SamplePath(const std::string& path, std::int32_t type) {
    auto rule = std::make_shared<ClsPathType>();
    rule->Path = path;
    rule->ContentType = type;
    return rule;
}

// Needs a living QApplication, since the groups create widgets. The group call stands left of &&
// each time, so all three run whatever the earlier results were.
bool SaveSiteWindows(const SaveWindow& save) {
    bool ok = SaveWizard(save);
    ok = SaveProperties(save) && ok;
    return SaveSpamWindows(save) && ok;
}
