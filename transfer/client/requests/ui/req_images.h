// The request list's pictures, drawn: the four traffic lights (10 x 13) and the request-kind and
// outcome pictures (16 x 13) on a transparent ground.
#pragma once

#include <QPixmap>

namespace tarvex {

inline constexpr int kLightWidth = 10;
inline constexpr int kLightHeight = 13;
inline constexpr int kKindWidth = 16;
inline constexpr int kKindHeight = 13;

// State picture 1 to 4 (dark, red top, yellow middle, green bottom light); null otherwise.
[[nodiscard]] QPixmap ReqStatePixmap(int state_image);
// A picture of ReqImage (kinds and outcomes); null for another number.
[[nodiscard]] QPixmap ReqKindPixmap(int image);

}  // namespace tarvex
