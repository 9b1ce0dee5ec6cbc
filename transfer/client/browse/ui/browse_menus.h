// The browse window's menus and toolbar: one action per command of the command table (its text,
// shortcuts, status prompt and tooltip), the menu bar, the pop-ups of the context menus by their
// titles ("&File", "Log", "Ext. Cut", "Ext. Copy", "Ext. Paste", "Ext. Delete", "FTP",
// "FTP Connection", "HTTP", "HTTP Connection", "SFTP", "SFTP Connection", "STD", "Filter") and the
// toolbar with its drop-down buttons. Choosing an item calls the runner with the command id.
#pragma once

#include <QString>

#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

namespace tarvex {

class CInnerFrm;

class BrowseMenus {
public:
    // The actions are made children of `window` and added to it, so their shortcuts work while
    // the focus is inside it. The frame's own commands (find, pane focus, always on top,
    // transparency) keep their actions and are placed in the menus.
    BrowseMenus(CInnerFrm& window, std::function<void(int id)> run);

    [[nodiscard]] QAction* action(int id) const;
    [[nodiscard]] const std::map<int, QAction*>& actions() const { return actions_; }

    // The menu bar; "Right Pane" only for a window of two sides. The Bookmarks and Data Source
    // menus are filled when they are about to show.
    [[nodiscard]] QMenuBar* BuildMenuBar(bool two_sides);
    [[nodiscard]] QToolBar* BuildToolBar(int icon_size);
    // Gives the bar's button of a command with a drop-down (Paste, Delete, List View, Filter) its
    // menu; again after the command moved to another bar.
    void SetUpDropDown(QToolBar* bar, QAction* action) const;

    // A pop-up of the context menus by its title; null for an unknown title.
    [[nodiscard]] QMenu* ContextMenu(const QString& title) const;

    [[nodiscard]] QMenu* bookmarks_menu() const { return bookmarks_; }
    [[nodiscard]] QMenu* data_source_menu() const { return data_source_; }
    [[nodiscard]] QMenu* list_view_menu() const { return list_view_; }

private:
    QAction* MakeAction(int id);
    // Adds the commands in order; 0 is a separator.
    void Add(QMenu* menu, std::initializer_list<int> ids);
    void BuildContextMenus();

    CInnerFrm& window_;
    std::function<void(int)> run_;
    std::map<int, QAction*> actions_;
    QMenu* context_ = nullptr;
    QMenu* bookmarks_ = nullptr;
    QMenu* data_source_ = nullptr;
    QMenu* list_view_ = nullptr;
};

}  // namespace tarvex
