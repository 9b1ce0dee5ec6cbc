// FormParts: the small pieces every window is built from: text conversion between the model's
// UTF-8 strings and Qt, labels that show their text as plain text (never as markup: texts from
// logs, files, downloads and picked pages pass through them), and buttons with their object names.
#pragma once

#include <QString>

#include <string>
#include <string_view>

class QLabel;
class QPushButton;
class QWidget;

namespace FormParts {

[[nodiscard]] inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
[[nodiscard]] inline std::string S(const QString& text) {
    return text.toStdString();
}

// A label with a design-time caption (mnemonics allowed, shown as text), wrapped.
[[nodiscard]] QLabel* CaptionLabel(QWidget* parent, const char* object_name, const QString& text);
// A label for values from outside (patterns, names, addresses): plain text, wrapped, selectable.
[[nodiscard]] QLabel* ValueLabel(QWidget* parent, const char* object_name);
// A one-line label for values from outside that cuts a text too long for it with "..." at the
// end instead of widening its window; text() keeps the whole value.
[[nodiscard]] QLabel* ElidedValueLabel(QWidget* parent, const char* object_name);
// A button with its object name.
[[nodiscard]] QPushButton* Button(QWidget* parent, const char* object_name, const QString& text);

}  // namespace FormParts
