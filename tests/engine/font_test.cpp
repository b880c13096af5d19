// The font and its text layout: UTF-8 decoding and character counts, wrapping, alignment, the glyph
// atlas, and the fixed fallback when the font file is missing. Plain CPU work, no GL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/ui/font.h"

namespace {

using engine::Font;
using engine::TextAnchor;
using engine::TextLayout;
using engine::TextStyle;
using engine::vec2;

TEST(FontTest, DecodesUtf8AndCountsEveryCodePoint) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint32_t> codepoints;
  };
  const Case cases[] = {
      {"ascii with a space and a line break", "Go 1\nx", {'G', 'o', ' ', '1', '\n', 'x'}},
      {"two-, three- and four-byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8F\x83", {0xE9, 0x20AC, 0x1F3C3}},
      {"a stray continuation byte", "a\x80" "b", {'a', 0xFFFD, 'b'}},
      {"a lead byte cut short at the end", "a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
      {"an overlong slash", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"an encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"an invalid lead byte", "\xFFz", {0xFFFD, 'z'}},
      {"empty", "", {}},
  };
  const Font& font = Font::Default();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(engine::DecodeUtf8(c.text), c.codepoints);
    TextLayout l = font.Layout(c.text, {2000, 200}, TextStyle{});
    EXPECT_EQ(l.characterCount, static_cast<int>(c.codepoints.size()));
    // Spaces and line breaks make no glyph; everything else (replacement marks included) does.
    size_t visible = 0;
    for (uint32_t cp : c.codepoints) visible += cp != ' ' && cp != '\n';
    EXPECT_EQ(l.glyphs.size(), visible);
  }
}

TEST(FontTest, LoadsTheSystemFontAndItsAtlas) {
  const Font& font = Font::Default();
  ASSERT_TRUE(font.loaded()) << "font file " << font.path();
  ASSERT_GT(font.atlasWidth(), 0);
  ASSERT_EQ(font.atlas().size(), static_cast<size_t>(font.atlasWidth()) * font.atlasHeight());
  // Every glyph's texture rectangle lies in the atlas and holds ink.
  TextLayout l = font.Layout("Ag\xC3\xA9\xC3\xB1?", {2000, 200}, TextStyle{});
  ASSERT_EQ(l.glyphs.size(), 5u);
  for (const auto& g : l.glyphs) {
    SCOPED_TRACE(g.codepoint);
    EXPECT_GT(g.box.width, 0);
    EXPECT_GT(g.box.height, 0);
    int x0 = static_cast<int>(g.uvMin.x * font.atlasWidth()), x1 = static_cast<int>(g.uvMax.x * font.atlasWidth());
    int y0 = static_cast<int>(g.uvMax.y * font.atlasHeight()), y1 = static_cast<int>(g.uvMin.y * font.atlasHeight());
    ASSERT_TRUE(x0 >= 0 && x0 < x1 && x1 <= font.atlasWidth() && y0 >= 0 && y0 < y1 && y1 <= font.atlasHeight());
    int ink = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) ink += font.atlas()[static_cast<size_t>(y) * font.atlasWidth() + x] > 128;
    EXPECT_GT(ink, 10);
  }
  // The descender of "g" reaches below the baseline that "A" stands on.
  EXPECT_LT(l.glyphs[1].box.y, l.glyphs[0].box.y - 1);
}

TEST(FontTest, WrapsAtWordsInNarrowRectanglesAndLineBreaksAlways) {
  const Font& font = Font::Default();
  const std::string text = "the quick brown fox jumps over the lazy dog";
  TextStyle style;
  style.fontSize = 40;
  TextLayout wide = font.Layout(text, {5000, 100}, style);
  TextLayout narrow = font.Layout(text, {300, 100}, style);
  EXPECT_EQ(wide.lines, 1);
  EXPECT_GT(narrow.lines, 2);
  EXPECT_LE(narrow.size.x, 300.5f);
  EXPECT_EQ(narrow.characterCount, wide.characterCount);
  EXPECT_EQ(narrow.glyphs.size(), wide.glyphs.size());
  EXPECT_NEAR(narrow.size.y, narrow.lines * style.fontSize * 1.2f, 1e-3f);
  // Words stay whole: a glyph that starts a lower line follows a space.
  size_t glyph = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    if (glyph > 0 && narrow.glyphs[glyph].box.y < narrow.glyphs[glyph - 1].box.y - style.fontSize * 0.6f)
      EXPECT_EQ(text[i - 1], ' ') << "a line starts at " << i;
    ++glyph;
  }
  // A single word wider than the rectangle breaks between letters; without wrap it runs on.
  TextLayout longWord = font.Layout("WWWWWWWWWWWW", {100, 100}, style);
  EXPECT_GT(longWord.lines, 2);
  style.wrap = false;
  EXPECT_EQ(font.Layout(text, {300, 100}, style).lines, 1);
  EXPECT_EQ(font.Layout("a\nb\n\nc", {300, 100}, style).lines, 4);
}

TEST(FontTest, AlignmentPlacesTheBlockInTheRectangle) {
  const Font& font = Font::Default();
  const vec2 rect{600, 400};
  auto bounds = [&](TextAnchor a) {
    TextStyle s;
    s.alignment = a;
    TextLayout l = font.Layout("Wide label\nand a line", rect, s);
    engine::Rect b{1e9f, 1e9f, 0, 0};
    float xMax = -1e9f, yMax = -1e9f;
    for (const auto& g : l.glyphs) {
      b.x = std::min(b.x, g.box.x);
      b.y = std::min(b.y, g.box.y);
      xMax = std::max(xMax, g.box.xMax());
      yMax = std::max(yMax, g.box.yMax());
    }
    b.width = xMax - b.x;
    b.height = yMax - b.y;
    return b;
  };
  const engine::Rect upperLeft = bounds(TextAnchor::UpperLeft), center = bounds(TextAnchor::MiddleCenter),
                     lowerRight = bounds(TextAnchor::LowerRight);
  // Inside the rectangle and against the named sides.
  for (const engine::Rect& b : {upperLeft, center, lowerRight}) {
    EXPECT_GE(b.x, -2);
    EXPECT_GE(b.y, -2);
    EXPECT_LE(b.xMax(), rect.x + 2);
    EXPECT_LE(b.yMax(), rect.y + 2);
  }
  EXPECT_LT(upperLeft.x, 10);
  EXPECT_GT(upperLeft.yMax(), rect.y - 30);
  EXPECT_GT(lowerRight.xMax(), rect.x - 10);
  EXPECT_LT(lowerRight.y, 30);
  EXPECT_NEAR(center.center().x, rect.x / 2, 20);
  EXPECT_NEAR(center.center().y, rect.y / 2, 20);
  // Bold widens the text.
  TextStyle bold;
  bold.bold = true;
  EXPECT_GT(font.Layout("bold", rect, bold).size.x, font.Layout("bold", rect, TextStyle{}).size.x);
}

// A missing font file gives a clear warning naming it, and layout goes on with fixed metrics. Runs in a
// fresh process (the font is loaded once per process).
TEST(FontDeathTest, MissingFontFileFallsBackToFixedMetrics) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("VESKO_FONT", "/nonexistent/vesko-font.ttf", 1);
        engine::LogCapture log;
        const Font& font = Font::Default();
        TextLayout l = font.Layout("ab c\xC3\xA9", {1000, 100}, TextStyle{});
        bool ok = !font.loaded() && font.atlas().empty() &&
                  log.Count(engine::LogLevel::Warning, "/nonexistent/vesko-font.ttf") == 1 && l.characterCount == 5 &&
                  l.glyphs.size() == 4 && l.lines == 1 && l.size.x > 0;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
