// "Find Text": the text to search for in the focused pane and whether case matters.
#pragma once

#include "transfer/client/shell/ui/kt_dialog.h"

class QCheckBox;
class QLineEdit;

namespace tarvex {

class CDlgFind : public CKTDialog {
    Q_OBJECT

public:
    CDlgFind(const QString& text, bool case_sensitive, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    [[nodiscard]] bool case_sensitive() const;
    [[nodiscard]] QLineEdit* text_field() const { return text_; }

private:
    QLineEdit* text_;
    QCheckBox* case_;
};

}  // namespace tarvex
