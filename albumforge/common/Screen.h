#pragma once
// The reader's screen, which every page is fitted into.

namespace albumforge {

constexpr int ScreenWidth = 600;
constexpr int ScreenHeight = 800;

}  // namespace albumforge
