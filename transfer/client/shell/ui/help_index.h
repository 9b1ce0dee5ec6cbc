// The help index: the keywords of the help pages, each with the topics it leads to. A page gives
// its title, the text of each heading (h1 to h3, at the heading's anchor when it has one) and the
// words of its <meta name="keywords"> line (separated by ";"); the start-up tips are no pages of
// the index.
#pragma once

#include <QList>
#include <QString>

namespace tarvex {

struct HelpIndexTopic {
    // What the list of found topics shows: the page's title, followed by the topic in
    // parentheses where another page of the keyword has the same title.
    QString title;
    // The topic as HelpWindow::ShowHelpTopic takes it: a page below the help folder and an
    // optional anchor (html/dspropftp.htm#ports).
    QString topic;

    bool operator==(const HelpIndexTopic&) const = default;
};

struct HelpIndexEntry {
    QString keyword;
    // In the order of their titles; never empty.
    QList<HelpIndexTopic> topics;
};

// The index of the pages below `folder` (with a trailing separator), keywords in alphabetical
// order regardless of case; one keyword spelled in different cases is one entry. Pages larger
// than 4 MiB or unreadable are left out.
[[nodiscard]] QList<HelpIndexEntry> BuildHelpIndex(const QString& folder);
// Type-ahead: the first entry whose keyword starts with `typed` regardless of case, else the first
// that sorts after it (the last entry past the end); -1 for an empty index. Blanks at either end of
// `typed` are ignored; an empty text is the first entry.
[[nodiscard]] int HelpIndexMatch(const QList<HelpIndexEntry>& index, const QString& typed);

}  // namespace tarvex
