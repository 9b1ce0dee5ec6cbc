// CDlgLayoutPane edits the colours and background picture of every pane of a window layout on a
// working copy: switching panes keeps each pane's edits, OK hands the copy to the caller, Cancel
// drops it.
#pragma once

#include <QString>

#include "model/kt_layout.h"
#include "transfer/client/shell/ui/kt_dialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarvex {

class CDlgLayoutPane : public CKTDialog {
    Q_OBJECT

public:
    CDlgLayoutPane(KT_PaneInfo& panes, QWidget* parent = nullptr);

    // The picture dialog's choice (tests answer it; empty: cancelled).
    std::function<QString(const QString& current)> choose_picture;

    [[nodiscard]] QComboBox* pane_list() const { return panes_box_; }
    [[nodiscard]] QCheckBox* show_picture() const { return show_; }
    [[nodiscard]] QLineEdit* picture() const { return path_; }
    [[nodiscard]] QToolButton* browse() const { return browse_; }
    [[nodiscard]] QColor background() const { return back_; }
    [[nodiscard]] QColor text_colour() const { return text_; }
    void SetBackground(const QColor& colour);
    void SetTextColour(const QColor& colour);

    // OK takes the controls' values into the target record.
    void accept() override;

private:
    void Select(int index);
    void TakeControls();
    void UpdateEnabled();
    void PickColour(bool background);

    KT_PaneInfo& target_;
    KT_PaneInfo work_;
    int shown_ = -1;
    QColor back_;
    QColor text_;
    QComboBox* panes_box_;
    QPushButton* back_button_;
    QCheckBox* show_;
    QLineEdit* path_;
    QToolButton* browse_;
    QPushButton* text_button_;
};

}  // namespace tarvex
