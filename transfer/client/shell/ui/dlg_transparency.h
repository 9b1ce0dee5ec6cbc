// "Window Transparency": edits a frame's mode (off, permanent, fade out), opacity (40-255),
// fading speed (1-50) and delay (0-3600 s), previewing the opacity on the frame at once. The
// frame's settings change only on OK; Cancel shows the frame's own opacity again. It never
// answers itself, also not in a run without a user.
#pragma once

#include "transfer/client/shell/ui/kt_dialog.h"

class QRadioButton;
class QSlider;
class QSpinBox;

namespace tarvex {

class CInnerFrm;

class CDlgTransparency : public CKTDialog {
    Q_OBJECT

public:
    explicit CDlgTransparency(CInnerFrm& frame, QWidget* parent = nullptr);

    [[nodiscard]] QRadioButton* mode_button(int mode) const;
    [[nodiscard]] QSlider* opacity_slider() const { return opacity_; }
    [[nodiscard]] QSlider* speed_slider() const { return speed_; }
    [[nodiscard]] QSpinBox* delay_box() const { return delay_; }
    void reject() override;

    // OK keeps the chosen settings in the frame's record.
    void accept() override;

private:
    [[nodiscard]] int ChosenMode() const;
    void UpdateMode();
    void Preview();

    CInnerFrm& frame_;
    QRadioButton* modes_[3];
    QSlider* opacity_;
    QSlider* speed_;
    QSpinBox* delay_;
};

}  // namespace tarvex
