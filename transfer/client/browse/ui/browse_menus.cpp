/*
 * Turns the command table into one shared QAction per command and places those same actions in the
 * menu bar, the context pop-ups and the toolbar, so a change to an action shows wherever it
 * appears. The constructor makes the actions first and then the context menus, because menus are
 * filled by looking ids up in actions_. BuildMenuBar should run before BuildToolBar: it creates
 * the List View submenu that the toolbar's List View button drops down. A triggered action passes
 * its id to run_, except for the frame's own commands, which keep the handler the frame gave them.
 */
#include "transfer/client/browse/ui/browse_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "facade/kt_view_ds.h"
#include "transfer/client/browse/browse_cmd_rules.h"
#include "transfer/client/browse/ui/browse_proto.h"
#include "transfer/client/shell/ui/inner_frm.h"
#include "transfer/client/shell/ui/menu_find.h"

namespace tarvex {

namespace {

// The status prompt, tooltip and shortcuts of a command's row.
void Describe(QAction& action, const BrowseCommandRow& row) {
    // The table packs two texts into one prompt, split at the first line feed: "Deletes the
    // files\nDelete" gives the status tip "Deletes the files" and the tooltip "Delete". Without a
    // line feed the whole prompt is the status tip and the tooltip is left as it was.
    const QString prompt = QString::fromUtf8(row.prompt);
    const auto cut = prompt.indexOf(QLatin1Char('\n'));
    action.setStatusTip(cut < 0 ? prompt : prompt.left(cut));
    if (cut >= 0) action.setToolTip(prompt.mid(cut + 1));
    // A row without keys leaves the action's shortcuts alone, which matters for a frame action
    // that may already have its own.
    if (*row.keys != '\0')
        action.setShortcuts(QKeySequence::listFromString(QString::fromUtf8(row.keys)));
}

}  // namespace

BrowseMenus::BrowseMenus(CInnerFrm& window, std::function<void(int id)> run)
    : window_(window), run_(std::move(run)) {
    // All actions must exist before the lines below, which use the results of action() without a
    // null check; kBcAbout and kBcHelpContents therefore have to stay in the table.
    for (const BrowseCommandRow& row : BrowseCommandTable()) (void)MakeAction(row.id);
    // Ctrl+F1 opens the About box; F1 stays the frame's context help.
    action(kBcAbout)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));
    action(kBcAbout)->setShortcutContext(Qt::WindowShortcut);
    // The toolbar shows text only and takes it from the icon text, so this is the button's label
    // while the menus keep the full text.
    action(kBcHelpContents)->setIconText(QObject::tr("Contents"));
    BuildContextMenus();
}

// Makes or borrows the action of a command and records it in actions_ under its id. The id is also
// stored as the action's data, from which SetUpDropDown later recognises the command.
QAction* BrowseMenus::MakeAction(int id) {
    const BrowseCommandRow* row = FindBrowseCommand(id);
    if (const auto frame = FrameCommandOf(id)) {
        // The frame's own action, with this window's prompt and shortcuts; it keeps its
        // shortcut context and its handler.
        QAction* own = window_.action(*frame);
        // The frame must already have an action for each command that FrameCommandOf maps, since
        // the pointer is used unchecked. This branch returns before the connect below, so run_ is
        // not attached to the frame's action.
        own->setData(id);
        if (row) Describe(*own, *row);
        actions_[id] = own;
        return own;
    }
    // An id without a table row still gets an action, with empty text and not checkable.
    auto* action = new QAction(QString::fromUtf8(row ? row->text : ""), &window_);
    action->setData(id);
    if (row) {
        Describe(*action, *row);
        if (*row->keys != '\0') action->setShortcutContext(Qt::WindowShortcut);
        if (*row->toolbar != '\0') action->setIconText(QString::fromUtf8(row->toolbar));
    }
    action->setCheckable(row && row->checkable);
    // The lambda holds this object's pointer, so the BrowseMenus must live as long as its actions
    // can be triggered. With window_ as the context object, the connection ends when the window is
    // destroyed.
    QObject::connect(action, &QAction::triggered, &window_, [this, id] { run_(id); });
    window_.addAction(action);
    actions_[id] = action;
    return action;
}

QAction* BrowseMenus::action(int id) const {
    // Uses find because operator[] would insert a null entry for an unknown id, and is not
    // available in a const method.
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

// An id without an action is skipped silently, so a missing menu item points to an id absent from
// the table. As 0 means a separator, no command may have the id 0.
void BrowseMenus::Add(QMenu* menu, std::initializer_list<int> ids) {
    for (int id : ids) {
        if (id == 0) {
            menu->addSeparator();
        } else if (QAction* a = action(id)) {
            menu->addAction(a);
        }
    }
}

// Each call builds a new bar and points data_source_, bookmarks_ and list_view_ at its menus, so
// their getters return null before the first call and the latest bar's menus afterwards.
QMenuBar* BrowseMenus::BuildMenuBar(bool two_sides) {
    auto* bar = new QMenuBar(&window_);
    QMenu* file = bar->addMenu(QObject::tr("&File"));
    Add(file, {kBcOpen,
               kBcView,
               kBcEdit,
               kBcEditWith,
               kBcPrint,
               0,
               kBcDelete,
               kBcNewDirectory,
               kBcRename,
               kBcRefresh,
               0,
               kBcLock,
               kBcUnlock,
               0,
               kBcProperties,
               0,
               kBcHomeDirectory,
               kBcParentDirectory,
               kBcChangeDirectory,
               0,
               kBcClose});
    QMenu* edit = bar->addMenu(QObject::tr("&Edit"));
    Add(edit, {kBcUndo, 0, kBcCut, kBcCopy, kBcPaste, kBcExtPaste, 0, kBcSelectAll,
               kBcRevertSelection, 0, kBcCopyCurrentPath, 0, kBcFind, kBcFindNext});
    // The focused side's protocol pop-up, filled when it is about to show.
    data_source_ = bar->addMenu(QObject::tr("Data Source"));
    // The object name is a fixed literal, so the menu can be found by it even when tr() translates
    // the title.
    data_source_->setObjectName(QStringLiteral("dataSource"));
    QMenu* tools = bar->addMenu(QObject::tr("&Tools"));
    Add(tools, {kBcFindFiles});
    Add(tools->addMenu(QObject::tr("&Compare Files")), {kBcMarkSource, kBcStartComparison});
    tools->addSeparator();
    Add(tools, {kBcConvertNames});
    Add(tools->addMenu(QObject::tr("R&eplace in Files")),
        {kBcReplaceText, 0, kBcToLowercase, kBcToUppercase, 0, kBcUnixToWindows, kBcWindowsToUnix});
    tools->addSeparator();
    Add(tools->addMenu(QObject::tr("E&xtended Requests")),
        {kBcExtCopy, kBcExtCut, kBcExtPaste, kBcExtDelete, 0, kBcExtOpen, kBcExtView, kBcExtEdit,
         kBcExtPrint, 0, kBcExtNewDirectory, 0, kBcExtLock, kBcExtUnlock});
    bookmarks_ = bar->addMenu(QObject::tr("&Bookmarks"));
    bookmarks_->setObjectName(QStringLiteral("bookmarks"));
    Add(bookmarks_, {kBcAddBookmark, kBcEditBookmarks, 0, kBcNoBookmarks});
    QMenu* view = bar->addMenu(QObject::tr("&View"));
    // The closing 0 puts a separator between these commands and the List View submenu added next.
    Add(view, {kBcToolBar, kBcStatusBar, kBcTransferBar, kBcAppLog, 0, kBcAlwaysOnTop,
               kBcTransparency, 0, kBcFilterMenu, 0, kBcNextPane, kBcPrevPane, 0});
    list_view_ = view->addMenu(QObject::tr("&List View"));
    Add(list_view_, {kBcLargeIcons, kBcSmallIcons, kBcListStyle, kBcDetails, 0, kBcColumns});
    // An action group is exclusive by default, so checking one of the four list styles unchecks
    // the others. The group is a child of the submenu and is deleted with it.
    auto* styles = new QActionGroup(list_view_);
    for (int id : {kBcLargeIcons, kBcSmallIcons, kBcListStyle, kBcDetails})
        styles->addAction(action(id));
    QMenu* left = view->addMenu(QObject::tr("Left Pane"));
    left->setObjectName(QStringLiteral("leftPane"));
    Add(left, {kBcLeftTree, kBcLeftList});
    Add(left->addMenu(QObject::tr("&Details")),
        {kBcLeftConnections, kBcLeftProtocolLog, kBcLeftSubrequests});
    // Only the menu entries depend on the number of sides. The right-pane actions were made in the
    // constructor either way, so action() still finds them in a one-sided window.
    if (two_sides) {
        QMenu* right = view->addMenu(QObject::tr("Right Pane"));
        right->setObjectName(QStringLiteral("rightPane"));
        Add(right, {kBcRightTree, kBcRightList});
        Add(right->addMenu(QObject::tr("&Details")),
            {kBcRightConnections, kBcRightProtocolLog, kBcRightSubrequests});
        view->addSeparator();
        Add(view, {kBcExtendedTransfer, kBcSyncBrowsing});
    }
    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    Add(help, {kBcHelpContents, kBcHelpIndex, kBcHelpSearch, 0, kBcWebsite, kBcSubmitBug,
               kBcOnlineSupport, 0, kBcAbout});
    return bar;
}

void BrowseMenus::BuildContextMenus() {
    // This menu is the holder of the pop-ups: each one is a submenu of it, and ContextMenu
    // searches it by title.
    context_ = new QMenu(&window_);
    context_->setObjectName(QStringLiteral("contextMenus"));
    // The titles are not passed through tr() because they serve as lookup keys; translating one
    // would break the callers that ask for it by its English text.
    const auto sub = [this](const char* title) {
        QMenu* menu = context_->addMenu(QString::fromUtf8(title));
        menu->setObjectName(QString::fromUtf8(title));
        return menu;
    };
    QMenu* extended_sub = nullptr;
    QMenu* file = sub("&File");
    Add(file, {kBcOpen,
               kBcView,
               kBcEdit,
               kBcEditWith,
               0,
               kBcDelete,
               kBcNewDirectory,
               kBcRename,
               kBcRefresh,
               0,
               kBcLock,
               kBcUnlock,
               0,
               kBcProperties,
               0,
               kBcParentDirectory,
               kBcChangeDirectory,
               kBcSetDefaultDirectory,
               0,
               kBcCut,
               kBcCopy,
               kBcPaste,
               kBcSelectAll,
               0});
    extended_sub = file->addMenu(QObject::tr("&Extended Commands"));
    Add(extended_sub,
        {kBcExtCopy, kBcExtCut, kBcExtPaste, kBcExtDelete, 0, kBcExtOpen, kBcExtView, kBcExtEdit,
         kBcExtPrint, 0, kBcExtNewDirectory, 0, kBcExtLock, kBcExtUnlock});
    Add(sub("Log"), {kBcLogCopy, kBcLogClear});
    Add(sub("Ext. Cut"), {kBcCut, kBcExtCut});
    Add(sub("Ext. Copy"), {kBcCopy, kBcExtCopy});
    Add(sub("Ext. Paste"), {kBcPaste, kBcExtPaste});
    Add(sub("Ext. Delete"), {kBcDelete, kBcExtDelete});
    // Each protocol's pop-ups: a server's data source with the connection, transfer-mode and
    // watch commands, its connections, and the local computer's data source with its terminal.
    for (const BrowseProtocol& protocol : BrowseProtocols()) {
        // Local protocols get a shorter pop-up in the last loop, as connections, transfer modes
        // and watching belong to servers.
        if (KT_Protocols::can(protocol.type, KT_PROTO_CAP_LOCAL)) continue;
        QMenu* menu = sub(protocol.ds_menu.title);
        Add(menu, {kBcConnect, kBcDisconnect, kBcDisconnectAll, 0});
        QMenu* mode = menu->addMenu(QObject::tr("&Transfer Mode"));
        Add(mode, {kBcModeAuto, kBcModeAscii, kBcModeBinary, 0, kBcMultiPart});
        // An action belongs to one group at a time, and the three mode actions are shared by all
        // the protocols' menus. Each pass therefore moves them into its new group, and the last
        // one made keeps them exclusive.
        auto* group = new QActionGroup(mode);
        for (int id : {kBcModeAuto, kBcModeAscii, kBcModeBinary}) group->addAction(action(id));
        menu->addSeparator();
        // The test is needed because Add would turn an extra of 0 into a separator. FTP, for
        // example, gets kBcCustomCommand here and SFTP gets nothing.
        if (protocol.ds_menu.extra != 0) Add(menu, {protocol.ds_menu.extra});
        Add(menu, {kBcWatchServer, kBcRawListings, 0, kBcFindInControlWindow,
                   kBcSetDefaultDirectory, 0, kBcDsProperties});
    }
    for (const BrowseProtocol& protocol : BrowseProtocols()) {
        // A row without a connection title, such as STD, has no connection pop-up.
        if (protocol.conn_menu.title == nullptr) continue;
        QMenu* menu = sub(protocol.conn_menu.title);
        Add(menu, {kBcConnect, kBcDisconnect, 0, kBcDisconnectAll});
        // The leading 0 sets the protocol's own command apart, so "FTP Connection" ends with a
        // separator and kBcCustomCommand, while "HTTP Connection" ends with kBcDisconnectAll.
        if (protocol.conn_menu.extra != 0) Add(menu, {0, protocol.conn_menu.extra});
    }
    for (const BrowseProtocol& protocol : BrowseProtocols()) {
        if (!KT_Protocols::can(protocol.type, KT_PROTO_CAP_LOCAL)) continue;
        Add(sub(protocol.ds_menu.title),
            {kBcFindInControlWindow, kBcSetDefaultDirectory, kBcTerminal, 0, kBcDsProperties});
    }
    Add(sub("Filter"), {kBcFilterParameters});
}

QMenu* BrowseMenus::ContextMenu(const QString& title) const {
    return context_ ? FindMenuByText(context_, title, nullptr, false) : nullptr;
}

QToolBar* BrowseMenus::BuildToolBar(int icon_size) {
    auto* bar = new QToolBar(&window_);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setIconSize(QSize(icon_size, icon_size));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The action goes on the bar first, because the bar creates its button at that moment and
    // SetUpDropDown needs the button to attach a menu.
    const auto button = [&](int id) {
        QAction* a = action(id);
        bar->addAction(a);
        SetUpDropDown(bar, a);
    };
    button(kBcCut);
    button(kBcCopy);
    button(kBcPaste);
    button(kBcDelete);
    bar->addSeparator();
    button(kBcRefresh);
    bar->addSeparator();
    button(kBcHomeDirectory);
    bar->addSeparator();
    button(kBcParentDirectory);
    button(kBcChangeDirectory);
    bar->addSeparator();
    button(kBcOpen);
    button(kBcPrint);
    button(kBcProperties);
    bar->addSeparator();
    button(kBcListView);
    button(kBcFilter);
    bar->addSeparator();
    button(kBcHelpContents);
    return bar;
}

// Works on whichever bar holds the action now. A bar makes a new button when an action is added to
// it, and that button has no menu until this runs.
void BrowseMenus::SetUpDropDown(QToolBar* bar, QAction* action) const {
    if (!bar || !action) return;
    const int id = action->data().toInt();
    const char* drop_down = id == kBcPaste    ? "Ext. Paste"
                            : id == kBcDelete ? "Ext. Delete"
                            : id == kBcFilter ? "Filter"
                                              : nullptr;
    // List View reuses the submenu of the menu bar, so both show the same checked style; the other
    // three take their pop-up from the context menus. Any other command ends with a null menu and
    // keeps a plain button.
    QMenu* menu = id == kBcListView ? list_view_
                  : drop_down       ? ContextMenu(QString::fromUtf8(drop_down))
                                    : nullptr;
    // Null when the action is not on this bar or its widget is not a tool button; nothing is
    // changed then.
    auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (!tool || !menu) return;
    // The button does not take ownership of the menu, so one menu can serve the menu bar and a
    // button alike.
    tool->setMenu(menu);
    // With InstantPopup a click anywhere on the List View button opens the menu. The others use
    // MenuButtonPopup, where the button runs its command and only the arrow opens the menu.
    tool->setPopupMode(id == kBcListView ? QToolButton::InstantPopup
                                         : QToolButton::MenuButtonPopup);
}

}  // namespace tarvex
