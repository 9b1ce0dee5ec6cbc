// Help: the HTML pages of the installation data folder's help/ shown in one window beside their
// index and a search, context help by the topic a window carries, and the maker's web shortcuts.
// Links inside the pages move between pages of the help folder; http and https links open in the
// user's browser; every other link is ignored.
#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <string>

#include "transfer/client/shell/ui/help_index.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QUrl;

namespace tarvex {

class HelpWindow : public QMainWindow {
    Q_OBJECT

public:
    // The property that carries a window's help topic ("html/quickconn.htm#proxy").
    static constexpr const char* kTopicProperty = "tarvexHelpTopic";

    // Shows the topic (a path below help/, "\" or "/" as separator, an optional anchor) in the
    // one help window; an empty topic shows index.htm. False when the page does not exist.
    static bool ShowHelpTopic(const QString& topic);
    // The topic of the widget or its nearest ancestor that has one (F1).
    static bool ShowContextHelp(const QWidget* widget);
    // The help window with its search field (Help Search): the pages that hold every word of
    // `words` are listed; choosing one shows it. An empty text only opens the field.
    static bool ShowSearch(const QString& words = {});
    // The help window with its index (Help Index) freshly read from the pages, the keyword field
    // focused, and the topic of `focus` (ShowContextHelp) shown beside it. Typing selects the
    // first keyword that starts with the text; Display, Enter or a double click shows the
    // keyword's topic, or lets the user choose when it has several (Topics Found).
    static bool ShowIndex(const QWidget* focus = nullptr);
    // The pages below the help folder (relative paths, "/" separated) whose text, tags left
    // out, holds every word of `words` regardless of case, ordered by their titles; none for
    // an empty text.
    static QStringList SearchHelp(const QString& words);
    // The open help window, or nullptr.
    static HelpWindow* Instance();

    // Makes the browser follow links as the help does: local pages of the help folder inside it,
    // web addresses outside, nothing else.
    static void RouteLinks(QTextBrowser* browser);
    // The help folder, with a trailing separator.
    [[nodiscard]] static QString HelpFolder();

    // The web address (http or https) of the installed internet shortcut `name`; empty when the
    // shortcut is missing or names anything else.
    static std::string WebShortcutUrl(const QString& name);
    // Opens the address of the internet shortcut `name` (tarvexweb.url, tarvexbug.url,
    // tarvexsupport.url) of the installation data folder in the browser; false when it holds no
    // web address.
    static bool OpenWebShortcut(const QString& name);

    [[nodiscard]] QTextBrowser* browser() const { return browser_; }
    [[nodiscard]] QLineEdit* search_field() const { return search_; }
    [[nodiscard]] QListWidget* results() const { return results_; }
    [[nodiscard]] QTabWidget* side_tabs() const { return tabs_; }
    [[nodiscard]] QLineEdit* index_field() const { return index_field_; }
    [[nodiscard]] QListWidget* keywords() const { return keywords_; }
    [[nodiscard]] QPushButton* display_button() const { return display_; }
    // Shows the topic of the selected keyword (Display); false when none is selected or the
    // choice among several topics was cancelled.
    bool DisplaySelectedKeyword();

private:
    HelpWindow();
    QWidget* MakeIndexTab();
    QWidget* MakeSearchTab();
    void FillIndex();
    void IndexTextEdited(const QString& text);
    void RunSearch();
    static HelpWindow* Window();
    void ShowSide(QWidget* tab);
    QTextBrowser* browser_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* index_tab_ = nullptr;
    QLineEdit* index_field_ = nullptr;
    QListWidget* keywords_ = nullptr;
    QPushButton* display_ = nullptr;
    QList<HelpIndexEntry> index_;
    QWidget* search_tab_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* results_ = nullptr;
};

}  // namespace tarvex
