#pragma once

#include <array>
#include <string_view>

namespace garvok {

// The pen-path texts of the two sprites, drawn one call a text in this order, right after a
// graphics-mode clear. Both draw at scale 8 (every unit two pixels) in colour 3; the Garvok's
// texts set no colour and rely on the clear's colour 3.

// Starting at (14, 18), the outline runs round the body, ears, legs and tail, closes at
// (14, 18) and ends with a stroke up to (14, 16).
inline constexpr std::array<std::string_view, 6> kAnimalTexts = {
    "S08",
    "BM14,18",
    "M+2,-4R8M+1,-1U1M+1,+1M+2,-1",
    "M-1,1M+1,3M-1,1M-1,-2M-1,2",
    "D3L1U3M-1,1D2L1U2L3D2L1U2M-1,-1",
    "D3L1U5M-2,3U1",
};

// The car seen from above, front at the top; the texts beginning with "BD" add the inner
// lines. The last text stands twice: each call draws one more row of marks below the pen.
inline constexpr std::array<std::string_view, 10> kCarTexts = {
    "S8C3",
    "BM12,1r3m+1,3d2R1ND2u1r2d4l2u1l1",
    "d7R1nd2u2r3d6l3u2l1d3m-1,1l3",
    "m-1,-1u3l1d2l3u6r3d2nd2r1u7l1d1l2",
    "u4r2d1nd2R1U2",
    "M+1,-3",
    "BD10D2R3U2M-1,-1L1M-1,1",
    "BD3D1R1U1L1BR2R1D1L1U1",
    "BD2BL2D1R1U1L1BR2R1D1L1U1",
    "BD2BL2D1R1U1L1BR2R1D1L1U1",
};

}  // namespace garvok
