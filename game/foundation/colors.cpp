/*
 * Divides 0-255 components by 255 without clamping or rounding, so 51 becomes 0.2 and 510 becomes
 * 2.
 */
#include "game/foundation/colors.h"

VESKO_REGISTER(Colors, "Colors", [](auto&) {})

engine::Color Colors::RGBA(float r, float g, float b, float a) { return {r / 255, g / 255, b / 255, a / 255}; }

engine::Color Colors::RGB(float r, float g, float b) { return {r / 255, g / 255, b / 255, 1}; }

engine::Color Colors::Alpha(const engine::Color& color, float a) { return {color.r, color.g, color.b, a / 255}; }
