// The name a field's label gives it, and messages about a field that begin with that name.
#pragma once

#include <QString>

class QWidget;

namespace tarvex {

// The name a field's label gives it ("Download (KB/s)"): the label whose buddy it is, else its
// label in a form layout of its page; mnemonic marks and the closing colon left out. Empty when
// it has none.
[[nodiscard]] QString FieldName(const QWidget* field);
// The message prefixed with the field's name ("Upload (KB/s): Please enter ..."), when it has one.
[[nodiscard]] QString NamedFieldMessage(const QWidget* field, const QString& message);

}  // namespace tarvex
