// Shared pieces of the filter windows: text conversion, labels that show text from logs, files
// or drops as plain text (never as markup), and showing a test's window over its caller.
#pragma once

#include <QString>

#include <string>
#include <string_view>

class ITestForm;
class QLabel;
class QPushButton;
class QWidget;

namespace FilterUi {

// The question-mark icon of the program's message boxes (win_api.h names the others).
inline constexpr int kQuestionIcon = 32;
// A message box without an icon.
inline constexpr int kNoIcon = 0;

[[nodiscard]] inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
[[nodiscard]] inline std::string S(const QString& text) {
    return text.toStdString();
}

// A label with a design-time caption (mnemonics allowed, shown as text).
[[nodiscard]] QLabel* CaptionLabel(QWidget* parent, const char* object_name, const QString& text);
// A label for values from outside (patterns, names, dropped values): plain text, wrapped.
[[nodiscard]] QLabel* ValueLabel(QWidget* parent, const char* object_name);
// A button with its object name.
[[nodiscard]] QPushButton* Button(QWidget* parent, const char* object_name, const QString& text);

// Shows a test's window modally over owner, 22 pixels right of and below its corner, and
// answers its Result (2 when the form is not a window).
int ShowFormOver(QWidget* owner, ITestForm& form);

}  // namespace FilterUi
