// FormReturnCodes: the window that edits a return-code test (kind 14) as ticked status codes.
// Init ticks the test's codes; OK writes the ticked codes, in tree order, as the test's line.
#pragma once

#include "analyser/ui/filters/test_form_base.h"

class QPushButton;
class UcReturnCodes;

class FormReturnCodes final : public TestEditForm {
    Q_OBJECT

public:
    explicit FormReturnCodes(QWidget* parent = nullptr);
    void Init() override;

    [[nodiscard]] UcReturnCodes* ReturnCodesMain() const { return return_codes_main_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }

private:
    UcReturnCodes* return_codes_main_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
