// The windows that edit the set test kinds, whose patterns are numbers chosen from a fixed list:
// FormContentTypes (kind 13, content types 1 to 10), FormBrowserBrands (kind 21, brands 2 to 7)
// and FormUserAgentCategories (kind 19, categories 1 to 18, a check box per line). Init shows
// the test's numbers as chosen rows; OK writes the chosen numbers, ascending, as the test's line
// (nothing chosen empties the test). A stored number that has no row (a content type 11, a
// category 19, a word that is no number) cannot be chosen: the window names those values and
// OK drops them.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>

#include "analyser/ui/filters/test_form_base.h"

class QLabel;
class QListWidget;
class QPushButton;

class FormSetTest : public TestEditForm {
    Q_OBJECT

public:
    void Init() override;
    // The chosen numbers, ascending, separated by single blanks.
    [[nodiscard]] std::string AsSingleLine() const;
    // Chooses exactly the rows of the numbers in the line (split at single blanks; each word's
    // leading number); answers the words that have no row, joined by blanks.
    std::string SetAsSingleLine(std::string_view line);

    [[nodiscard]] QListWidget* ListMain() const { return list_main_; }
    [[nodiscard]] QLabel* LabUnlisted() const { return lab_unlisted_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }

protected:
    struct Table {
        const char* object_name;
        QString caption;
        QString prompt;  // "" for none
        QString list_label;
        int first_number;
        int last_number;
        std::function<std::string_view(int)> name_of;
        bool check_boxes;  // a check box per line instead of a selection
    };
    FormSetTest(Table table, QWidget* parent);

private:
    [[nodiscard]] bool IsChosen(int row) const;
    void SetChosen(int row, bool chosen);
    void OnOk();

    Table table_;
    QListWidget* list_main_;
    QLabel* lab_unlisted_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};

class FormContentTypes final : public FormSetTest {
    Q_OBJECT

public:
    explicit FormContentTypes(QWidget* parent = nullptr);
};

class FormBrowserBrands final : public FormSetTest {
    Q_OBJECT

public:
    explicit FormBrowserBrands(QWidget* parent = nullptr);
};

class FormUserAgentCategories final : public FormSetTest {
    Q_OBJECT

public:
    explicit FormUserAgentCategories(QWidget* parent = nullptr);
};
