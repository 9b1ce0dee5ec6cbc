/*
 * Fills the three menus the main window hands over and carries out what their entries stand for. A
 * click goes to the host for windows that other features own, or to a function here that opens a
 * dialog, a message, a help topic or a web address. The callbacks hold a reference to the host and
 * ask it for the main window only when clicked. WelcomeDue and WelcomeTimerJob are tied together
 * by one stored value under the product key.
 */
#include "analyser/ui/app/app_menus.h"

#include <QAction>
#include <QMenu>

#include <array>

#include "analyser/app/app_links.h"
#include "analyser/ui/app/form_about.h"
#include "analyser/ui/app/form_bug.h"
#include "analyser/ui/app/form_updater.h"
#include "analyser/common/help.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/widgets/help_topics.h"
#include "analyser/widgets/win_api_widgets.h"

namespace AppMenus {

namespace {

// Looked up again at each use rather than stored when the menus are built, so an opener installed
// later still takes effect.
const HelpOpener& Opener() {
    return Services::Current().help_opener;
}

void OpenHelp(std::string_view topic) {
    if (Opener())
        Opener()(topic);
    else
        Help::ShowOnlineHelp(topic);
}

// The menu owns the new action, and the connection ends with it. The action is returned so that a
// caller can go on to set a shortcut.
QAction* Item(QMenu* menu, const char* name, const QString& caption,
              const std::function<void()>& action) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    QObject::connect(item, &QAction::triggered, action);
    return item;
}

// One row for each entry above the separator of the Links menu. A new row also needs the array
// size raised, or the code does not compile; a size larger than the rows would leave entries with
// null names.
struct LinkItem {
    const char* name;
    const char* caption;
    AppLinks::Link link;
};
constexpr std::array<LinkItem, 5> kLinkItems{{
    {"ItemLinks1", "Logvane 2006 &Home Page", AppLinks::Link::ProductHome},
    {"ItemLinks2", "Logvane 2006 &Documentation", AppLinks::Link::Documentation},
    {"ItemLinks3", "Logvane 2006 &Support", AppLinks::Link::Support},
    {"ItemLinks4", "Logvane 2006 &Sales", AppLinks::Link::Sales},
    {"ItemLinks5", "&Brindle Software Home Page", AppLinks::Link::MakerHome},
}};

void OpenLink(AppLinks::Link link) {
    UiHooks::OpenUrl(AppLinks::Address(link));
}

}  // namespace

// The order of the calls is the order the user sees. Lambdas that need the host capture it by
// reference, so they dangle once it is gone.
void AddItems(const Menus& menus, IAppMenusHost& host) {
    Item(menus.tools, "ItemToolsSpamReferrers", QStringLiteral("&Spam Referrers..."),
         [&host] { host.ShowSpamReferrers(); });
    Item(menus.tools, "ItemToolsUnzippedLogs", QStringLiteral("Un&zipped Logs..."),
         [&host] { host.ShowUnzippedLogs(); });
    menus.tools->addSeparator();
    Item(menus.tools, "ItemToolsUpdateProgram", QStringLiteral("Update &Logvane Program..."),
         [] { ShowProgramUpdateNote(); });
    Item(menus.tools, "ItemToolsUpdateConfigFiles",
         QStringLiteral("Update &Configuration Files..."),
         [&host] { ShowUpdater(host.MainWindow()); });
    menus.tools->addSeparator();
    Item(menus.tools, "ItemToolsOptions", QStringLiteral("&Options..."),
         [&host] { host.ShowOptions(); });
    menus.tools->addSeparator();
    Item(menus.tools, "ItemToolsTarvex", QStringLiteral("Run &Tarvex..."), [&host] {
        host.RunTransferClient();
    })->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));

    for (const LinkItem& link : kLinkItems)
        Item(menus.links, link.name, QString::fromUtf8(link.caption),
             [target = link.link] { OpenLink(target); });
    menus.links->addSeparator();
    Item(menus.links, "ItemLinksTarvex", QStringLiteral("&Tarvex Home Page"),
         [] { OpenLink(AppLinks::Link::TransferClient); });

    // The topic is worked out at the moment of the key press, so it follows what the main window
    // shows then.
    Item(menus.help, "ItemHelpThisWindow", QStringLiteral("Help on This Window"), [&host] {
        OpenHelp(HelpTopics::Topic(host.MainWindow()));
    })->setShortcut(QKeySequence(Qt::Key_F1));
    Item(menus.help, "ItemHelpOnlineDocs", QStringLiteral("&Online Documentation"),
         [] { OpenLink(AppLinks::Link::Documentation); });
    menus.help->addSeparator();
    Item(menus.help, "ItemHelpCreateSupportRequest", QStringLiteral("&Create Support Request..."),
         [&host] { ShowSupportRequest(host.MainWindow()); });
}

// The comparison is with the exact text "1"; another stored value, such as "0" or "true", leaves
// the welcome due.
bool WelcomeDue() {
    return RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kWelcomeShown) !=
           "1";
}

void WelcomeTimerJob(bool site_open) {
    if (!site_open)
        UiHooks::MessageBox(
            "Thank you for evaluating Logvane 2006!\n\nTo begin, you need to define a web site. "
            "Simply open the Web Site menu, choose New, and follow the steps of the New Web Site "
            "Wizard.\n\nYou can also press F1 to view the online documentation.",
            MsgButtons::Ok, MsgIcon::Information);
    // Outside the if on purpose of the rule that the welcome is offered once: a user who already
    // had a site open is not greeted at a later start either.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kWelcomeShown, "1");
}

void UpdaterTimerJob() {}

void CentreOver(const QWidget* owner, QWidget* dialog) {
    WinApi::CentreFormOver(owner, dialog);
}

void ShowUpdater(QWidget* owner) {
    ShowModalForm<FormUpdater>(owner);
}

void ShowSupportRequest(QWidget* owner) {
    ShowModalForm<FormBug>(owner);
}

// Runs exec directly instead of going through ShowModalForm, which would also call Init and
// ShowModal. The dialog is a local, so it is destroyed on return, before its owner.
void ShowAbout(QWidget* owner) {
    FormAbout about(owner);
    CentreOver(owner, &about);
    (void)about.exec();
}

void ShowProgramUpdateNote() {
    UiHooks::MessageBox(
        "Logvane 2006 is updated together with the other software of this computer, by its "
        "package manager. New report templates and chart templates come with a program update; "
        "the data files (search engines, user agents and the like) can also be updated with "
        "Tools > Update Configuration Files.",
        MsgButtons::Ok, MsgIcon::Information);
}

}  // namespace AppMenus
