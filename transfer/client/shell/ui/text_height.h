// The height word-wrapped text takes at a width.
#pragma once

#include <QString>

class QFont;

namespace tarvex {

// Height of the text drawn word-wrapped at that width in the font.
[[nodiscard]] int MeasureTextHeight(const QFont& font, const QString& text, int width);

}  // namespace tarvex
