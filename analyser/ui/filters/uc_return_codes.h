// UcReturnCodes: the 50 status codes the return-code test accepts, as a tree of five classes
// (1xx to 5xx) with a check box on every node. Ticking a class ticks or clears all its codes; a
// class is ticked exactly when all its codes are. AsString is the ticked codes in tree order.
#pragma once

#include <QWidget>

#include <string>
#include <string_view>

class QTreeWidget;
class QTreeWidgetItem;

class UcReturnCodes : public QWidget {
    Q_OBJECT

public:
    explicit UcReturnCodes(QWidget* parent = nullptr);

    // The ticked codes in tree order, separated by single blanks; "" when none.
    [[nodiscard]] std::string AsString() const;
    // Ticks exactly the codes named by the words of the value (split at single blanks, each
    // trimmed); a word that names no code is skipped.
    void SetAsString(std::string_view value);

    [[nodiscard]] QTreeWidget* TreeMain() const { return tree_main_; }
    // The node of a key ("r4xx" for a class, "n404" for a code), or nullptr.
    [[nodiscard]] QTreeWidgetItem* Node(const QString& key) const;

private:
    void Build();
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void UpdateClass(QTreeWidgetItem* class_node);

    QTreeWidget* tree_main_;
    bool updating_ = false;
};
