// CDlgPassSet asks for a new password twice; OK only when both are equal (compared exactly).
#pragma once

#include <QString>

#include "transfer/client/shell/ui/kt_dialog.h"

class QLineEdit;

namespace tarvex {

class CDlgPassSet : public CKTDialog {
    Q_OBJECT

public:
    explicit CDlgPassSet(QWidget* parent = nullptr);
    [[nodiscard]] QString password() const;
    [[nodiscard]] QLineEdit* first() const { return first_; }
    [[nodiscard]] QLineEdit* second() const { return second_; }

    // OK is refused while the two passwords differ.
    void accept() override;

private:
    QLineEdit* first_;
    QLineEdit* second_;
};

}  // namespace tarvex
