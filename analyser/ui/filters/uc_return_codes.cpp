/*
 * Offers the HTTP status codes as a two-level check tree and converts between its checked codes
 * and a line of numbers separated by blanks. Build creates the nodes once, each with a hidden key,
 * and the other methods find and read nodes by that key instead of the visible text. Only the code
 * nodes carry the value; a class box is a shortcut whose state follows from its codes. Because
 * setting a check state in code raises the same signal as a click, updating_ mutes OnItemChanged
 * during such changes.
 */
#include "analyser/ui/filters/uc_return_codes.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

#include "analyser/common/text_codec.h"
#include "analyser/ui/filters/filter_ui_support.h"

using FilterUi::Q;

namespace {

constexpr int kKeyRole = Qt::UserRole;

// The array kCodes states its size, so a new row needs a larger size too. A size too large would
// leave rows with code 0, which Build skips because no class has the digit 0.
struct CodeRow {
    int code;
    const char* phrase;
};

// The digit ties a class to its codes: Build puts a code under the class whose digit starts its
// number.
struct ClassRow {
    char digit;
    const char* text;
};

constexpr std::array<ClassRow, 5> kClasses = {{
    {.digit = '1', .text = "Information (infrequently used) (1xx)"},
    {.digit = '2', .text = "Success (2xx)"},
    {.digit = '3', .text = "Redirection (3xx)"},
    {.digit = '4', .text = "Client error (4xx)"},
    {.digit = '5', .text = "Server error (5xx)"},
}};

// The codes in tree order, with their phrases.
constexpr std::array<CodeRow, 50> kCodes = {{
    {100, "Continue"},
    {101, "Switching protocols"},
    {102, "Processing"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-authoritative information"},
    {204, "No content"},
    {205, "Reset content"},
    {206, "Partial content"},
    {207, "Multi-status"},
    {226, "IM used"},
    {300, "Multiple choices"},
    {301, "Moved permanently"},
    {302, "Found (moved temporarily)"},
    {303, "See other"},
    {304, "Not modified"},
    {305, "Use proxy"},
    {306, "(Unused)"},
    {307, "Temporary redirect"},
    {400, "Bad request"},
    {401, "Unauthorized"},
    {402, "Payment required"},
    {403, "Forbidden"},
    {404, "Not found"},
    {405, "Method not allowed"},
    {406, "Not acceptable"},
    {407, "Proxy authentication required"},
    {408, "Request timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length required"},
    {412, "Precondition failed"},
    {413, "Request entity too large"},
    {414, "Request-URI too long"},
    {415, "Unsupported media type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation failed"},
    {422, "Unprocessable entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {426, "Upgrade Required"},
    {500, "Internal server error"},
    {501, "Not implemented"},
    {502, "Bad gateway"},
    {503, "Service unavailable"},
    {504, "Gateway timeout"},
    {505, "HTTP version not supported"},
    {507, "Insufficient storage"},
    {510, "Not Extended"},
}};

// The first letter tells the levels apart: "n404" is a code and "r4xx" is a class.
QString KeyOf(const QTreeWidgetItem* item) {
    return item->data(0, kKeyRole).toString();
}

}  // namespace

UcReturnCodes::UcReturnCodes(QWidget* parent) : QWidget(parent), tree_main_(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("UcReturnCodes"));
    tree_main_->setObjectName(QStringLiteral("TreeMain"));
    tree_main_->setHeaderHidden(true);
    tree_main_->setColumnCount(1);
    auto* label2 = FilterUi::CaptionLabel(this, "Label2", tr("&List of return codes:"));
    label2->setBuddy(tree_main_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        FilterUi::CaptionLabel(this, "Label1", tr("Please select the return codes to match.")));
    layout->addWidget(label2);
    layout->addWidget(tree_main_, 1);
    // Runs before the connect below, so the check states set while building do not reach
    // OnItemChanged.
    Build();
    connect(tree_main_, &QTreeWidget::itemChanged, this, &UcReturnCodes::OnItemChanged);
}

void UcReturnCodes::Build() {
    tree_main_->clear();
    for (const ClassRow& row : kClasses) {
        auto* class_node = new QTreeWidgetItem(tree_main_, {QString::fromLatin1(row.text)});
        class_node->setData(0, kKeyRole, QStringLiteral("r%1xx").arg(QLatin1Char(row.digit)));
        // Qt draws a check box only for an item that has a check state, so even the unchecked
        // state must be set.
        class_node->setCheckState(0, Qt::Unchecked);
        for (const CodeRow& code : kCodes) {
            // For 404 the first character is '4', so it lands under "Client error (4xx)" and the
            // other classes pass over it.
            if (std::to_string(code.code).front() != row.digit) continue;
            auto* node = new QTreeWidgetItem(
                class_node,
                {QStringLiteral("%1 - %2").arg(code.code).arg(QString::fromLatin1(code.phrase))});
            node->setData(0, kKeyRole, QStringLiteral("n%1").arg(code.code));
            node->setCheckState(0, Qt::Unchecked);
        }
    }
    tree_main_->expandAll();
}

// Returns nullptr for an unknown key, which SetAsString relies on to skip words that name no
// listed code.
QTreeWidgetItem* UcReturnCodes::Node(const QString& key) const {
    for (int c = 0; c < tree_main_->topLevelItemCount(); ++c) {
        QTreeWidgetItem* class_node = tree_main_->topLevelItem(c);
        if (KeyOf(class_node) == key) return class_node;
        for (int i = 0; i < class_node->childCount(); ++i)
            if (KeyOf(class_node->child(i)) == key) return class_node->child(i);
    }
    return nullptr;
}

// Writes the codes in tree order, whatever order they were checked in. A checked class appears as
// its codes: 1xx alone gives "100 101 102". Nothing checked gives an empty string.
std::string UcReturnCodes::AsString() const {
    std::string out;
    for (int c = 0; c < tree_main_->topLevelItemCount(); ++c) {
        const QTreeWidgetItem* class_node = tree_main_->topLevelItem(c);
        for (int i = 0; i < class_node->childCount(); ++i) {
            const QTreeWidgetItem* node = class_node->child(i);
            if (node->checkState(0) != Qt::Checked) continue;
            if (!out.empty()) out += ' ';
            // Drops the leading "n" of the key, leaving the bare number.
            out += KeyOf(node).mid(1).toStdString();
        }
    }
    return out;
}

// Replaces the whole selection. Words with no node are ignored and so are missing from the next
// AsString: "404 999 200" comes back as "200 404".
void UcReturnCodes::SetAsString(std::string_view value) {
    updating_ = true;
    for (int c = 0; c < tree_main_->topLevelItemCount(); ++c) {
        QTreeWidgetItem* class_node = tree_main_->topLevelItem(c);
        for (int i = 0; i < class_node->childCount(); ++i)
            class_node->child(i)->setCheckState(0, Qt::Unchecked);
    }
    std::string_view rest = value;
    for (;;) {
        const std::size_t blank = rest.find(' ');
        // With no blank left, substr(0, npos) takes the whole rest as the last word. Doubled or
        // trailing blanks give empty words, which are skipped.
        const std::string_view word = TextCodec::TrimBlanks(rest.substr(0, blank));
        // The "n" prefix limits the search to codes: the word "4xx" becomes "n4xx", which matches
        // no node.
        if (!word.empty())
            if (QTreeWidgetItem* node = Node(QStringLiteral("n") + Q(word)))
                if (node->parent() != nullptr) node->setCheckState(0, Qt::Checked);
        if (blank == std::string_view::npos) break;
        rest = rest.substr(blank + 1);
    }
    // The handler was muted while the codes were set, so the class boxes are brought up to date
    // here.
    for (int c = 0; c < tree_main_->topLevelItemCount(); ++c)
        UpdateClass(tree_main_->topLevelItem(c));
    updating_ = false;
}

// A class is checked only when all its codes are; with 100 and 101 checked but not 102, 1xx stays
// unchecked. There is no partly checked state, and a class without codes counts as unchecked.
void UcReturnCodes::UpdateClass(QTreeWidgetItem* class_node) {
    bool all = class_node->childCount() > 0;
    for (int i = 0; i < class_node->childCount(); ++i)
        all = all && class_node->child(i)->checkState(0) == Qt::Checked;
    class_node->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
}

void UcReturnCodes::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (updating_ || column != 0) return;
    // Without this guard, unchecking 404 in a full 4xx class would uncheck the class, and that
    // change would in turn clear all the other 4xx codes.
    updating_ = true;
    if (item->parent() == nullptr) {
        const Qt::CheckState state = item->checkState(0);
        for (int i = 0; i < item->childCount(); ++i) item->child(i)->setCheckState(0, state);
    } else {
        UpdateClass(item->parent());
    }
    updating_ = false;
}
