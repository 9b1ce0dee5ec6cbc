// FormIpAddr: the pattern window of the client address test (kind 2): one IP address, address
// with wildcards or DNS name, typed or chosen from four presets (the local machine and the
// private address ranges). A preset stands for its text before the "(" ("10.* (private
// network)" is 10.*). OK does not check the value: the test editor checks every pattern at its
// own OK.
#pragma once

#include <string>
#include <string_view>

#include "analyser/ui/filters/test_form_base.h"

class QComboBox;
class QPushButton;

class FormIpAddr final : public TestPatternForm {
    Q_OBJECT

public:
    explicit FormIpAddr(QWidget* parent = nullptr);

    // The current value (after OK: the field's text, trimmed and cut before a "(").
    [[nodiscard]] std::string AsString() const override { return value_; }
    // Stores the value and runs Init.
    void SetAsString(std::string_view text) override;
    // Fills the presets and shows the value: as its preset when one stands for it exactly.
    void Init() override;
    // The value the preset at index (from 0) stands for; "" outside the presets.
    [[nodiscard]] static std::string ListItemIp(int index);

    [[nodiscard]] QComboBox* EditMain() const { return edit_main_; }
    [[nodiscard]] QPushButton* ButOK() const { return but_ok_; }

private:
    void OnOk();

    std::string value_;
    QComboBox* edit_main_;
    QPushButton* but_ok_;
    QPushButton* but_cancel_;
    QPushButton* but_help_;
};
