#pragma once
// The game's font (DejaVu Sans from the system's fonts, through stb_truetype) and text layout. Layout is
// plain CPU work, used by Text for its character count and by the renderer for its glyph quads, so it
// works headless without any GL. When the font file cannot be read, a built-in fixed-width fallback
// metric is used (logged once) and the renderer draws boxes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace engine {

struct GlyphQuad {
  Rect box;           // in text units from the layout rectangle's lower-left corner
  vec2 uvMin{0};   // in the atlas (0..1), filled when an atlas exists
  vec2 uvMax{0};
  uint32_t codepoint = 0;
};

struct TextLayout {
  std::vector<GlyphQuad> glyphs;  // visible glyphs only (spaces and line breaks make none)
  int characterCount = 0;         // code points laid out, spaces and line breaks included
  vec2 size{0};                // width of the longest line, height of all lines
  int lines = 0;
};

struct TextStyle {
  float fontSize = 40;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool bold = false;
  bool wrap = true;
};

class Font {
 public:
  // The one font; loaded on first use from VESKO_FONT_FILE (set by the build to the system's
  // DejaVuSans.ttf), or the environment variable VESKO_FONT when set.
  static Font& Default();

  bool loaded() const { return loaded_; }
  const std::string& path() const { return path_; }

  // Lays `utf8` out in a rectangle of `rectSize` units (its width wraps lines when style.wrap; the
  // height only places the block by the alignment). Invalid UTF-8 bytes lay out as U+FFFD.
  TextLayout Layout(const std::string& utf8, const vec2& rectSize, const TextStyle& style) const;

  // The glyph atlas: a single-channel bitmap of the printable ASCII range and Latin-1 supplement,
  // rasterised at kAtlasPixelHeight, for the renderer. Empty when the font did not load.
  static constexpr int kAtlasPixelHeight = 64;
  int atlasWidth() const { return atlasWidth_; }
  int atlasHeight() const { return atlasHeight_; }
  const std::vector<uint8_t>& atlas() const { return atlas_; }

  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  ~Font();

 private:
  Font();
  struct Impl;
  Impl* impl_ = nullptr;
  bool loaded_ = false;
  std::string path_;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  std::vector<uint8_t> atlas_;
};

// Decodes UTF-8 into code points (invalid bytes become U+FFFD).
std::vector<uint32_t> DecodeUtf8(const std::string& utf8);

}  // namespace engine
