// Saves the pictures of the configuration-file updater (steps 1 to 4, with a sample update list
// against sample installed files) and of the support request (its four tabs) into a folder.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <cstdio>
#include <string>

#include "analyser/app/config_update.h"
#include "analyser/ui/app/form_bug.h"
#include "analyser/ui/app/form_updater.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"
#include "platform/atomic_file.h"

namespace {

// Events must be processed between show() and grab(), so that pending layout and paint work is
// done before the window is drawn into the picture. A failed save is printed and returned but does
// not stop the run.
bool Save(QWidget& window, const QString& folder, const QString& name) {
    window.show();
    QApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "FAILED", path.toStdString().c_str());
    return saved;
}

// A minimal installed file: "Domains", "2027-01-04-1" and false give a root element Domains with
// one Version of that Id and UserEdited "False". The arguments go in unescaped, so they must hold
// no XML special characters.
std::string Installed(std::string_view root, std::string_view id, bool edited) {
    return "<" + std::string(root) + "><Version Id=\"" + std::string(id) + "\" UserEdited=\"" +
           (edited ? "True" : "False") + "\"/></" + std::string(root) + ">";
}

// The name must be one that ConfigUpdate::FindDataFile knows, because the description is read from
// its result. The notes sit in a CDATA section, so quotes and ampersands need no escaping, but
// "]]>" would end it.
std::string Listed(std::string_view name, std::string_view id, std::string_view notes) {
    return "<ConfigFile BaseExt=\"" + std::string(name) + "\" Sha256=\"" + std::string(64, '0') +
           "\"><Description>" + std::string(ConfigUpdate::FindDataFile(name)->description) +
           "</Description><Versions><Version Id=\"" + std::string(id) + "\"><Comments><![CDATA[" +
           std::string(notes) + "]]></Comments></Version></Versions></ConfigFile>";
}

// Writes the sample files into the roaming data folder of the current settings, replacing files of
// the same names there, then takes one form through its steps.
bool SaveUpdater(const QString& folder) {
    const std::string roaming = Globals::Settings()->AppDataRoamingDirWithSlash();
    bool ok = true;
    // The call stands left of "&& ok", here and below, so it runs even after an earlier failure
    // and the remaining pictures are still attempted.
    ok = platform::write_file_atomic(roaming + "Search.xml",
                                     Installed("SearchObjects", "2026-12-13-1", false)) &&
         ok;
    ok = platform::write_file_atomic(roaming + "UserAgents.XML",
                                     Installed("UserAgentsAndBrowsers", "2026-12-13-1", true)) &&
         ok;
    ok = platform::write_file_atomic(roaming + "Domains.XML",
                                     Installed("Domains", "2027-01-04-1", false)) &&
         ok;
    ConfigUpdate::UpdateList list;
    // The entries differ on purpose: Search.xml is listed newer than installed, UserAgents.XML
    // newer than a user-edited copy, Domains.XML at the installed version, TechDefaults.XML
    // without a sample file written above, and the last one has neither description nor versions.
    const std::string text =
        "<ConfigFiles>" +
        Listed("Search.xml", "2027-01-04-2", "Added three search engines; Qwant reads \"q\".") +
        Listed("UserAgents.XML", "2027-01-04-1", "New browsers: Ladybird, Zen.") +
        Listed("Domains.XML", "2027-01-04-1", "Country names from ISO 3166-1.") +
        Listed("TechDefaults.XML", "2027-01-04-1", "WebP and AVIF images.") +
        "<ConfigFile BaseExt=\"Lv2Res.dll\" Sha256=\"x\"/></ConfigFiles>";
    ok = ConfigUpdate::ReadUpdateList(text, list).empty() && ok;

    FormUpdater form;
    form.Init();
    ok = Save(form, folder, QStringLiteral("FormUpdater-1")) && ok;
    form.Next();
    ok = Save(form, folder, QStringLiteral("FormUpdater-2")) && ok;
    form.TakeList(std::move(list));
    ok = Save(form, folder, QStringLiteral("FormUpdater-2-Listed")) && ok;
    form.GoToStep(3);
    ok = Save(form, folder, QStringLiteral("FormUpdater-3")) && ok;
    form.TabFiles()->setCurrentIndex(1);
    ok = Save(form, folder, QStringLiteral("FormUpdater-3-Changes")) && ok;
    form.GoToStep(4);
    ok = Save(form, folder, QStringLiteral("FormUpdater-4")) && ok;
    form.hide();
    return ok;
}

bool SaveSupportRequest(const QString& folder) {
    FormBug form;
    form.Init();
    form.EditDesc()->setPlainText(QStringLiteral(
        "The Browsers report stops at 31 March although the logs go on until June."));
    bool ok = Save(form, folder, QStringLiteral("FormBug"));
    // The names start at tab 1, since the first tab was saved above as FormBug: tab 3 takes
    // names[2], FormBug-Build.
    const char* const names[] = {"FormBug-Diagnostics", "FormBug-Contact", "FormBug-Build"};
    for (int tab = 1; tab <= 3; ++tab) {
        form.TabMain()->setCurrentIndex(tab);
        if (tab == 2) form.EditName()->setText(QStringLiteral("Ann Example"));
        // The password is set before the zip file is built, and both come before the picture.
        if (tab == 3) {
            form.EditPassword()->setText(QStringLiteral("secret"));
            form.BuildZipFile();
        }
        ok = Save(form, folder, QString::fromLatin1(names[tab - 1])) && ok;
    }
    form.hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to happen before QApplication is constructed, which reads the variable to choose its
    // platform; a value from the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: app-shots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Must come before SaveUpdater, which reads the folder from Globals::Settings().
    Globals::ClearCurrentWebsite();  // creates the program's settings
    ConfigUpdate::SetUpdateAddress(
        "https://updates.logvane.example/products/logvane2006/web/updates/");
    bool ok = SaveUpdater(folder);
    ok = SaveSupportRequest(folder) && ok;
    return ok ? 0 : 1;
}
