// Shared pieces of the filter windows: the icons of their questions, the shared form parts
// (widgets/form_parts.h: text conversion, plain-text labels, named buttons) under their filter
// names, and showing a test's window over its caller.
#pragma once

#include "analyser/widgets/form_parts.h"

class ITestForm;
class QWidget;

namespace FilterUi {

using FormParts::Button;
using FormParts::CaptionLabel;
using FormParts::Q;
using FormParts::S;
using FormParts::ValueLabel;

// Shows a test's window modally over owner, 22 pixels right of and below its corner, and
// answers its Result (2 when the form is not a window).
int ShowFormOver(QWidget* owner, ITestForm& form);

}  // namespace FilterUi
