// FormSelectTest: asks which test kind a dropped value is for. It lists every kind that can take
// the drop, with what the value would become in that kind ("Interpret as"), and lets the user
// pick a kind and edit the value. Which kinds are listed:
//  * a report link or files: the kinds that accept the drop kind and name the link's test id
//    (8 for files) among their TestIds;
//  * text and URLs, which name no test: every kind that accepts the drop kind;
// in both cases only when the kind makes a non-empty guess of the value. The server-name kind is
// never offered: the engine never matches it.
//
// The caller sets InitValue and TestId, calls Init and, by ListTestsListCount, shows the dialog
// (two or more rows), takes the only row (TakeOnlyRow) or gives up (none).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analyser/widgets/modal_form.h"

class ClsTests;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class FormSelectTest final : public ModalForm {
    Q_OBJECT

public:
    explicit FormSelectTest(QWidget* parent = nullptr);
    ~FormSelectTest() override;

    // In: the test id the dropped report link names. Out after OK: the chosen kind.
    [[nodiscard]] std::int32_t TestId() const { return test_id_; }
    void SetTestId(std::int32_t id) { test_id_ = id; }
    void SetInitValue(std::string value) { init_value_ = std::move(value); }
    [[nodiscard]] const std::string& InitValue() const { return init_value_; }
    // After OK: the value box's text, trimmed.
    [[nodiscard]] const std::string& ValueToUse() const { return value_to_use_; }

    void Init();
    [[nodiscard]] int ListTestsListCount() const;
    // With exactly one row: that kind, and for text and URLs its guess, without asking.
    void TakeOnlyRow();

    [[nodiscard]] QLabel* LabUrl() const { return lab_url_; }
    [[nodiscard]] QTreeWidget* ListTests() const { return list_tests_; }
    [[nodiscard]] QLineEdit* EditValueToUse() const { return edit_value_to_use_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }

private:
    void FillList();
    void OnChoose();
    void OnOk();

    std::int32_t test_id_ = 0;
    std::string init_value_;
    std::string value_to_use_;
    std::unique_ptr<ClsTests> tests_;
    QLabel* lab_url_;
    QTreeWidget* list_tests_;
    QLineEdit* edit_value_to_use_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};

namespace OleDnd {

// The id of the test that is to take the current drop, or -1; value receives the value to use.
// Several files are refused with a message; an action link (101 and above) answers its number
// at once; a link naming the server-name test is refused with a message; otherwise the chooser
// decides, shown over `over` only when more than one kind fits (TestChosenByUser is then set).
[[nodiscard]] std::int32_t ChooseTestForDrop(QWidget* over, std::string& value);

}  // namespace OleDnd
