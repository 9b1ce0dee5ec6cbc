/*
 * Builds the keyword index of the HTML help pages and looks up typed text in it. BuildHelpIndex
 * lists the pages, pulls titles, headings and meta keywords out with regular expressions, gathers
 * them in a map keyed by the case-folded keyword, then sorts the entries and their topics.
 * HelpIndexMatch runs a binary search on that result, so both depend on the order that
 * KeywordBefore defines.
 */
#include "transfer/client/shell/ui/help_index.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <algorithm>
#include <map>
#include <utility>

namespace tarvex {
namespace help_index {

// Help pages are small; anything larger is no page of ours.
constexpr qint64 kMaxPageBytes = qint64{4} << 20;

// Text of an HTML snippet: tags left out, entities decoded, blanks folded.
QString PlainText(const QString& html) {
    return QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
}

QString AnchorIn(const QString& html) {
    // The first quoted name or id counts, whether it sits on the heading tag or on an element
    // inside it. Without a match the captured text is empty, which means no anchor.
    static const QRegularExpression kAnchor(QStringLiteral(R"re(\b(?:name|id)\s*=\s*"([^"]+)")re"),
                                            QRegularExpression::CaseInsensitiveOption);
    return kAnchor.match(html).captured(1);
}

struct PageKeyword {
    QString keyword;
    QString anchor;
};

QString TitleOf(const QString& html) {
    static const QRegularExpression kTitle(
        QStringLiteral(R"re(<title[^>]*>(.*?)</title\s*>)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return PlainText(kTitle.match(html).captured(1));
}

QList<PageKeyword> KeywordsOf(const QString& html, const QString& title) {
    // The back-reference ties the closing tag to the level of the opening one, and the lazy group
    // stops at the first such tag, so two h2 headings in a row stay two keywords.
    static const QRegularExpression kHeading(
        QStringLiteral(R"re(<h([1-3])\b[^>]*>(.*?)</h\1\s*>)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression kMeta(QStringLiteral(R"re(<meta\b[^>]*>)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kKeywordsName(QStringLiteral(R"re(\bname\s*=\s*"keywords")re"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kContent(QStringLiteral(R"re(\bcontent\s*=\s*"([^"]*)")re"),
                                             QRegularExpression::CaseInsensitiveOption);
    QList<PageKeyword> found;
    if (!title.isEmpty()) found.append({.keyword = title, .anchor = {}});
    for (const QRegularExpressionMatch& heading : kHeading.globalMatch(html)) {
        const QString text = PlainText(heading.captured(2));
        if (!text.isEmpty())
            found.append({.keyword = text, .anchor = AnchorIn(heading.captured(0))});
    }
    for (const QRegularExpressionMatch& meta : kMeta.globalMatch(html)) {
        if (!kKeywordsName.match(meta.captured(0)).hasMatch()) continue;
        // Entities are decoded before the split because they end in a semicolon themselves and
        // would be cut in two.
        const QString content = PlainText(kContent.match(meta.captured(0)).captured(1));
        for (const QString& word : content.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString keyword = word.simplified();
            if (!keyword.isEmpty()) found.append({.keyword = keyword, .anchor = {}});
        }
    }
    return found;
}

// Topics of one keyword whose pages have the same title show their topic after the title.
void TellApart(QList<HelpIndexTopic>& topics) {
    // Equal titles are neighbours because BuildHelpIndex has sorted the topics by title. They are
    // gathered first, since renaming one in this loop would spoil the comparison with the next.
    QStringList shared;
    for (qsizetype i = 1; i < topics.size(); ++i)
        if (topics[i].title == topics[i - 1].title) shared.append(topics[i].title);
    for (HelpIndexTopic& topic : topics)
        if (shared.contains(topic.title))
            topic.title += QStringLiteral(" (") + topic.topic + QLatin1Char(')');
}

bool KeywordBefore(const QString& a, const QString& b) {
    // Spellings that differ in case alone are equal when folded; the plain comparison then settles
    // their order.
    const int folded = QString::compare(a.toCaseFolded(), b.toCaseFolded());
    return folded != 0 ? folded < 0 : a < b;
}

}  // namespace help_index

QList<HelpIndexEntry> BuildHelpIndex(const QString& folder) {
    QStringList pages;
    QDirIterator walk(folder, {QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files,
                      QDirIterator::Subdirectories);
    const QDir root(folder);
    while (walk.hasNext()) {
        const QString relative = root.relativeFilePath(walk.next());
        if (!relative.startsWith(QStringLiteral("tips/"))) pages.append(relative);
    }
    // Sorting makes the result independent of the directory walk: the first page with a keyword
    // decides its spelling in the index.
    pages.sort();
    // Keyed by the case-folded keyword: one entry for every spelling.
    std::map<QString, HelpIndexEntry> entries;
    for (const QString& page : pages) {
        QFile file(root.filePath(page));
        if (file.size() > help_index::kMaxPageBytes || !file.open(QIODevice::ReadOnly)) continue;
        const QString html = QString::fromUtf8(file.readAll());
        const QString title = help_index::TitleOf(html);
        // An untitled page is listed by its path, but KeywordsOf gets the empty title, so the path
        // does not become a keyword.
        const QString shown = title.isEmpty() ? page : title;
        for (const help_index::PageKeyword& found : help_index::KeywordsOf(html, title)) {
            HelpIndexEntry& entry = entries[found.keyword.toCaseFolded()];
            if (entry.keyword.isEmpty()) entry.keyword = found.keyword;
            HelpIndexTopic topic{.title = shown, .topic = page};
            if (!found.anchor.isEmpty()) topic.topic += QLatin1Char('#') + found.anchor;
            // A page can give a keyword twice, say as title and as a heading without an anchor;
            // title and topic are then equal and one is kept.
            if (!entry.topics.contains(topic)) entry.topics.append(std::move(topic));
        }
    }
    QList<HelpIndexEntry> index;
    index.reserve(static_cast<qsizetype>(entries.size()));
    for (auto& [folded, entry] : entries) {
        std::sort(entry.topics.begin(), entry.topics.end(),
                  [](const HelpIndexTopic& a, const HelpIndexTopic& b) {
                      return a.title != b.title ? help_index::KeywordBefore(a.title, b.title)
                                                : a.topic < b.topic;
                  });
        help_index::TellApart(entry.topics);
        index.append(std::move(entry));
    }
    std::sort(index.begin(), index.end(), [](const HelpIndexEntry& a, const HelpIndexEntry& b) {
        return help_index::KeywordBefore(a.keyword, b.keyword);
    });
    return index;
}

int HelpIndexMatch(const QList<HelpIndexEntry>& index, const QString& typed) {
    if (index.isEmpty()) return -1;
    const QString wanted = typed.trimmed().toCaseFolded();
    // With the keywords FTP, Ports and Proxy, "po" finds Ports (row 1), "pa" finds it too as the
    // next in order, and "z" runs past the end and gives the last row, 2.
    const auto found = std::lower_bound(
        index.begin(), index.end(), wanted, [](const HelpIndexEntry& entry, const QString& text) {
            return QString::compare(entry.keyword.toCaseFolded(), text) < 0;
        });
    if (found == index.end()) return static_cast<int>(index.size() - 1);
    return static_cast<int>(found - index.begin());
}

}  // namespace tarvex
