#include "engine/ui/font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "engine/core/log.h"

#ifndef VESKO_FONT_FILE
#define VESKO_FONT_FILE ""
#endif

namespace engine {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr float kLineHeight = 1.2f;  // times the font size
// Atlas ranges: printable ASCII, the Latin-1 supplement, and the replacement mark that stands in for
// everything else.
struct AtlasRange {
  uint32_t first;
  int count;
};
constexpr AtlasRange kRanges[] = {{32, 95}, {160, 96}, {kReplacement, 1}};
constexpr int kAtlasGlyphs = 95 + 96 + 1;

// Index into the packed glyphs, or -1 when the code point has no atlas entry.
int AtlasIndex(uint32_t cp) {
  int base = 0;
  for (const auto& r : kRanges) {
    if (cp >= r.first && cp < r.first + static_cast<uint32_t>(r.count)) return base + static_cast<int>(cp - r.first);
    base += r.count;
  }
  return -1;
}

bool IsSpace(uint32_t cp) { return cp == ' ' || cp == '\t' || cp == 0xA0; }

}  // namespace

struct Font::Impl {
  std::vector<unsigned char> file;
  stbtt_fontinfo info{};
  stbtt_packedchar packed[kAtlasGlyphs]{};
  float ascent = 0;  // in font sizes (ascent - descent == 1)
};

std::vector<uint32_t> DecodeUtf8(const std::string& utf8) {
  std::vector<uint32_t> out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  size_t n = utf8.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    int len = 0;
    uint32_t cp = 0, min = 0;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      out.push_back(kReplacement);  // stray continuation or invalid lead byte
      ++i;
      continue;
    }
    bool ok = i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are refused too.
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(kReplacement);
      ++i;  // resynchronise on the next byte
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

Font& Font::Default() {
  static Font font;
  return font;
}

Font::Font() {
  const char* env = std::getenv("VESKO_FONT");
  path_ = (env && *env) ? env : VESKO_FONT_FILE;
  auto impl = std::make_unique<Impl>();
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    Log::Warning("Font: cannot read the font file \"" + path_ + "\"; text uses fixed fallback metrics and draws boxes");
    return;
  }
  impl->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  int offset = impl->file.empty() ? -1 : stbtt_GetFontOffsetForIndex(impl->file.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&impl->info, impl->file.data(), offset)) {
    Log::Warning("Font: \"" + path_ + "\" is not a TrueType font; text uses fixed fallback metrics and draws boxes");
    return;
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
  if (ascent - descent <= 0) {
    Log::Warning("Font: \"" + path_ + "\" has no usable metrics; text uses fixed fallback metrics and draws boxes");
    return;
  }
  impl->ascent = static_cast<float>(ascent) / static_cast<float>(ascent - descent);

  // Grow the atlas until every glyph fits.
  const int sizes[][2] = {{512, 512}, {1024, 512}, {1024, 1024}, {2048, 1024}, {2048, 2048}};
  bool packedAll = false;
  for (const auto& sz : sizes) {
    std::vector<uint8_t> pixels(static_cast<size_t>(sz[0]) * sz[1], 0);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, pixels.data(), sz[0], sz[1], 0, 1, nullptr)) break;
    stbtt_pack_range ranges[std::size(kRanges)];
    int base = 0;
    for (size_t r = 0; r < std::size(kRanges); ++r) {
      ranges[r] = {};
      ranges[r].font_size = static_cast<float>(kAtlasPixelHeight);
      ranges[r].first_unicode_codepoint_in_range = static_cast<int>(kRanges[r].first);
      ranges[r].num_chars = kRanges[r].count;
      ranges[r].chardata_for_range = impl->packed + base;
      base += kRanges[r].count;
    }
    int ok = stbtt_PackFontRanges(&pc, impl->file.data(), offset, ranges, static_cast<int>(std::size(kRanges)));
    stbtt_PackEnd(&pc);
    if (ok) {
      atlas_ = std::move(pixels);
      atlasWidth_ = sz[0];
      atlasHeight_ = sz[1];
      packedAll = true;
      break;
    }
  }
  if (!packedAll) {
    Log::Warning("Font: the glyphs of \"" + path_ + "\" did not fit an atlas; text uses fixed fallback metrics");
    return;
  }
  impl_ = impl.release();
  loaded_ = true;
}

Font::~Font() { delete impl_; }

TextLayout Font::Layout(const std::string& utf8, const vec2& rectSize, const TextStyle& style) const {
  TextLayout out;
  std::vector<uint32_t> cps = DecodeUtf8(utf8);
  out.characterCount = static_cast<int>(cps.size());
  if (cps.empty()) return out;

  const float fs = std::max(0.0f, style.fontSize);
  const float k = fs / static_cast<float>(kAtlasPixelHeight);  // atlas pixels to text units
  // Bold is drawn twice, a little apart (see the renderer); the advance makes room for it.
  const float boldExtra = style.bold ? fs * 0.04f : 0.0f;

  // Per code point: advance, and the glyph box relative to the pen on the baseline (y up).
  struct Item {
    uint32_t cp;
    float advance;
    bool visible;
    Rect box;
    vec2 uvMin, uvMax;
  };
  std::vector<Item> items;
  items.reserve(cps.size());
  const float spaceAdvance = impl_ ? impl_->packed[AtlasIndex(' ')].xadvance * k : fs * 0.3f;
  for (uint32_t cp : cps) {
    Item it{cp, 0, false, {}, vec2(0), vec2(0)};
    if (cp == '\n' || cp == '\r' || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      if (cp == '\t') it.advance = spaceAdvance * 4;
      items.push_back(it);
      continue;
    }
    if (impl_) {
      int idx = AtlasIndex(cp);
      if (idx < 0) idx = AtlasIndex(kReplacement);
      const stbtt_packedchar& p = impl_->packed[idx];
      it.advance = p.xadvance * k + boldExtra;
      it.visible = !IsSpace(cp) && p.x1 > p.x0 && p.y1 > p.y0;
      it.box = {p.xoff * k, -p.yoff2 * k, (p.xoff2 - p.xoff) * k, (p.yoff2 - p.yoff) * k};
      const float iw = 1.0f / static_cast<float>(atlasWidth_), ih = 1.0f / static_cast<float>(atlasHeight_);
      // Lower-left of the box maps to (s0, t1): atlas rows run top to bottom.
      it.uvMin = {p.x0 * iw, p.y1 * ih};
      it.uvMax = {p.x1 * iw, p.y0 * ih};
    } else {
      it.advance = fs * 0.55f + boldExtra;
      it.visible = !IsSpace(cp);
      it.box = {fs * 0.05f, 0, fs * 0.45f, fs * 0.7f};
    }
    items.push_back(it);
  }

  // Break into lines: at line breaks, and (when wrapping) after the last space that keeps the line
  // inside the width, or before the overflowing character when a word alone is too wide.
  struct Line {
    size_t begin, end;  // [begin, end) into items, line break excluded
    float width;
  };
  std::vector<Line> lines;
  const bool wrap = style.wrap && rectSize.x > 0;
  auto trimmedWidth = [&](size_t b, size_t e) {
    while (e > b && (IsSpace(items[e - 1].cp) || items[e - 1].advance == 0)) --e;
    float w = 0;
    for (size_t i = b; i < e; ++i) w += items[i].advance;
    return w;
  };
  size_t begin = 0;
  float pen = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.cp == '\n') {
      lines.push_back({begin, i, trimmedWidth(begin, i)});
      begin = i + 1;
      pen = 0;
      continue;
    }
    if (wrap && !IsSpace(it.cp) && i > begin && pen + it.advance > rectSize.x + 1e-3f) {
      size_t breakAt = i;  // the new line starts here
      for (size_t j = i; j > begin; --j) {
        if (IsSpace(items[j - 1].cp)) {
          breakAt = j;
          break;
        }
      }
      lines.push_back({begin, breakAt, trimmedWidth(begin, breakAt)});
      begin = breakAt;
      pen = 0;
      for (size_t j = begin; j < i; ++j) pen += items[j].advance;
    }
    pen += it.advance;
  }
  lines.push_back({begin, items.size(), trimmedWidth(begin, items.size())});

  const float lineHeight = fs * kLineHeight;
  const float ascent = impl_ ? impl_->ascent * fs : fs * 0.8f;
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  out.lines = static_cast<int>(lines.size());
  for (const Line& l : lines) out.size.x = std::max(out.size.x, l.width);
  out.size.y = blockHeight;

  const int a = static_cast<int>(style.alignment);
  const int row = a / 3, column = a % 3;  // row 0 upper .. 2 lower; column 0 left .. 2 right
  float top = row == 0 ? rectSize.y : row == 1 ? (rectSize.y + blockHeight) * 0.5f : blockHeight;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& l = lines[li];
    float x = column == 0 ? 0 : column == 1 ? (rectSize.x - l.width) * 0.5f : rectSize.x - l.width;
    const float baseline = top - static_cast<float>(li) * lineHeight - (lineHeight - fs) * 0.5f - ascent;
    for (size_t i = l.begin; i < l.end; ++i) {
      const Item& it = items[i];
      if (it.visible) {
        GlyphQuad q;
        q.box = {x + it.box.x, baseline + it.box.y, it.box.width, it.box.height};
        q.uvMin = it.uvMin;
        q.uvMax = it.uvMax;
        q.codepoint = it.cp;
        out.glyphs.push_back(q);
      }
      x += it.advance;
    }
  }
  return out;
}

}  // namespace engine
