#include "engine/render/gl/draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/drawer.h"
#include "engine/render/gl/primitive_meshes.h"
#include "engine/render/gl/sprites.h"
#include "engine/render/particle_system.h"
#include "engine/render/scene_look.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace engine::gl {

namespace {

// Particles of one playing system: a fixed ring of billboards that drift out from the emitter and fade.
constexpr int kParticlesPerSystem = 14;
constexpr float kParticleLife = 0.8f;
constexpr float kBoldOffset = 0.04f;  // times the font size: the second pass of bold text

// Materials flagged transparent in any of the ways the data can say it (render queue, shader name,
// "_Mode" or "_Surface", blend keywords), or with a colour that is not fully opaque.
bool IsTransparent(const Material* m, const Color& c) {
  // Names built once: looked up for every renderer every frame.
  static const std::string kMode = "_Mode", kSurface = "_Surface", kAlphaBlend = "_ALPHABLEND_ON",
                           kTransparentSurface = "_SURFACE_TYPE_TRANSPARENT";
  // The colour is tested first because it decides even without a material: an alpha of 0.99 counts
  // as transparent, while 0.9995 passes as rounding and falls through to the material's own flags.
  if (c.a < 0.999f) return true;
  if (!m) return false;
  if (m->renderQueue > 2500) return true;
  if (m->shader.find("Transparent") != std::string::npos) return true;
  if (!m->floats.empty() && (m->GetFloat(kMode) >= 2 || m->GetFloat(kSurface) >= 1)) return true;
  return !m->keywords.empty() && (m->IsKeywordEnabled(kAlphaBlend) || m->IsKeywordEnabled(kTransparentSurface));
}

// Mixes the bits of x and keeps the low 24, divided by 2^24. A float holds 24 bits exactly, so the
// result is at least 0 and stays below 1, and the same x gives the same value in each frame.
float Hash01(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return (x & 0xffffff) / float(0x1000000);
}

bool Finite(const mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

bool Finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

void DrawList::MeshItem(const GameObject& go, const std::string& meshName, const mat4& model, const Material* m) {
  PrimitiveMesh mesh;
  if (!PrimitiveFromName(meshName, mesh)) {
    if (unknownMeshes_.insert(meshName).second)
      Log::Warning("renderer: '" + go.name + "' asks for mesh \"" + meshName +
                   "\", which is none of cube, sphere, capsule, cylinder, plane, quad; not drawn");
    return;
  }
  DrawItem item;
  item.model = model;
  if (!Finite(item.model)) return;
  item.color = m ? m->color() : Color::White();
  item.centre = vec3(item.model[3]);
  item.queue = m ? m->renderQueue : 2000;
  item.mesh = static_cast<uint8_t>(mesh);
  item.transparent = IsTransparent(m, item.color);
  if (m && !m->textures.empty()) {
    static const std::string kBaseMap = "_BaseMap", kMainTex = "_MainTex";
    auto base = m->textures.find(kBaseMap);
    auto main = m->textures.find(kMainTex);
    const std::string* name = base != m->textures.end() && !base->second.empty() ? &base->second
                              : main != m->textures.end()                       ? &main->second
                                                                                : nullptr;
    if (name && !name->empty()) {
      item.texture = static_cast<uint16_t>(TextureIndex(*name, &go));
      if (item.texture) item.tiling = TilingOf(*m);
    }
  }
  items.push_back(item);
}

void DrawList::Gather() {
  ++frame_;
  items.clear();
  cameras.clear();
  vertices.clear();
  screenBatches.clear();
  worldBatches.clear();
  worldPending_.clear();
  screenGraphics = worldGraphics = fullScreen = 0;

  for (const auto& object : World::Get().Objects()) {
    GameObject* go = object.get();
    if (!go->IsActive()) continue;
    for (const auto& component : go->components()) {
      Component* c = component.get();
      if (!c->IsEnabledAndActive()) continue;
      if (auto* mr = dynamic_cast<MeshDrawer*>(c)) {
        const mat4 model = go->transform()->localToWorldMatrix();
        if (mr->mesh.empty() && !mr->mergedPieces.empty()) {
          for (const MeshDrawer::MergedPiece& piece : mr->mergedPieces)
            MeshItem(*go, piece.mesh, model * piece.matrix, piece.material.get());
        } else {
          MeshItem(*go, mr->mesh, model, mr->DrawnMaterial());
        }
      } else if (auto* sr = dynamic_cast<SpriteDrawer*>(c)) {
        if (sr->sprite.empty()) continue;  // no picture, nothing to show
        const Material* m = sr->DrawnMaterial();
        Color tint = m ? m->color() : Color::White();
        DrawItem item;
        item.model = go->transform()->localToWorldMatrix();
        if (!Finite(item.model)) continue;
        item.color = {sr->color.r * tint.r, sr->color.g * tint.g, sr->color.b * tint.b, sr->color.a * tint.a};
        item.centre = vec3(item.model[3]);
        item.queue = m ? std::max(m->renderQueue, 3000) : 3000;
        item.mesh = static_cast<uint8_t>(PrimitiveMesh::Quad);
        item.kind = ItemKind::Unlit;
        item.transparent = true;
        items.push_back(item);
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
        if (!ps->isPlaying()) continue;
        vec3 origin = go->transform()->position();
        uint32_t seed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ps) >> 4);
        for (int i = 0; i < kParticlesPerSystem; ++i) {
          uint32_t h = seed * 2654435761U + static_cast<uint32_t>(i) * 40503U;
          float phase = static_cast<float>(std::fmod(FrameClock().elapsed / kParticleLife + Hash01(h), 1.0));
          float yaw = 6.2831853f * Hash01(h + 1);
          float rise = 0.2f + 0.8f * Hash01(h + 2);
          vec3 dir = glm::normalize(vec3(std::cos(yaw), rise, std::sin(yaw)));
          DrawItem item;
          item.centre = origin + dir * (1.2f * phase);
          item.model = mat4(1);
          item.model[0][0] = 0.2f * (1 - 0.5f * phase);
          item.model[3] = vec4(item.centre, 1);
          item.color = ps->startColor;
          item.color.a *= 1 - phase;
          item.queue = 3000;
          item.mesh = static_cast<uint8_t>(PrimitiveMesh::Quad);
          item.kind = ItemKind::Billboard;
          item.transparent = true;
          items.push_back(item);
        }
      } else if (auto* cam = dynamic_cast<Camera*>(c)) {
        cameras.push_back(cam);
      } else if (auto* graphic = dynamic_cast<Graphic*>(c)) {
        // Canvas graphics are drawn from their canvases below; the rest stand in the world.
        if (!Canvas::Of(go)) worldPending_.push_back(graphic);
      }
    }
  }
  skyTexture = SceneLook::skyboxTexture.empty() ? 0 : TextureIndex(SceneLook::skyboxTexture, nullptr);
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });

  for (Canvas* canvas : Canvas::DrawOrder()) GatherCanvas(*canvas);
  for (const Graphic* g : worldPending_) WorldGraphic(*g);

  // Layouts of texts not seen this frame are dropped.
  std::erase_if(layouts_, [&](const auto& entry) { return entry.second.frame != frame_; });
}

void DrawList::SortFor(const Camera& camera) {
  vec3 eye = camera.transform()->position();
  opaque.clear();
  transparent.clear();
  distance_.resize(items.size());
  for (uint32_t i = 0; i < items.size(); ++i) {
    const DrawItem& item = items[i];
    distance_[i] = glm::length(item.centre - eye);
    (item.transparent ? transparent : opaque).push_back(i);
  }
  std::sort(opaque.begin(), opaque.end(), [&](uint32_t a, uint32_t b) {
    const DrawItem &x = items[a], &y = items[b];
    // Like items side by side, so the renderer draws each run of them with one call.
    if (x.queue != y.queue) return x.queue < y.queue;
    if (x.mesh != y.mesh) return x.mesh < y.mesh;
    if (x.kind != y.kind) return x.kind < y.kind;
    return x.texture != y.texture ? x.texture < y.texture : x.tiling < y.tiling;
  });
  std::stable_sort(transparent.begin(), transparent.end(), [&](uint32_t a, uint32_t b) {
    const DrawItem &x = items[a], &y = items[b];
    return x.queue != y.queue ? x.queue < y.queue : distance_[a] > distance_[b];
  });
  worldOrder.resize(worldBatches.size());
  for (uint32_t i = 0; i < worldOrder.size(); ++i) worldOrder[i] = i;
  std::stable_sort(worldOrder.begin(), worldOrder.end(), [&](uint32_t a, uint32_t b) {
    return glm::length(worldBatches[a].centre - eye) > glm::length(worldBatches[b].centre - eye);
  });
}

// Gives a picture name its lasting index. An unknown name is remembered as 0 too, so its warning
// comes once and names the first user. A new index is the current size of textureNames_, so slot 0
// must already be taken, or the first picture would read as untextured.
int DrawList::TextureIndex(const std::string& name, const GameObject* user) {
  if (auto it = textureIndex_.find(name); it != textureIndex_.end()) return it->second;
  uint16_t index = 0;
  if (!IsKnownSprite(name)) {
    Log::Warning("renderer: " + (user ? "'" + user->name + "'" : std::string("the sky")) + " asks for texture \"" + name +
                 "\", which is no picture the renderer draws; drawn untextured");
  } else if (textureNames_.size() < 0xffff) {
    index = static_cast<uint16_t>(textureNames_.size());
    textureNames_.push_back(name);
  }
  textureIndex_.emplace(name, index);
  return index;
}

// How often the texture repeats, 1 when the material does not say. Negative counts pass, as only
// the size is tested: -2 is kept, while 0, 20000 and NaN give 1 and a single warning per material
// name.
float DrawList::TilingOf(const Material& m) {
  static const std::string kTiling = "_Tiling";
  auto it = m.floats.find(kTiling);
  if (it == m.floats.end()) return 1;
  float t = it->second;
  if (std::isfinite(t) && std::fabs(t) >= 1e-3f && std::fabs(t) <= 1e4f) return t;
  if (badTilings_.insert(m.name).second)
    Log::Warning("renderer: material \"" + m.name + "\" has _Tiling " + std::to_string(t) +
                 ", which is not a usable repeat count; drawn with 1");
  return 1;
}

// ---- canvases ----

void DrawList::GatherCanvas(const Canvas& canvas) {
  // Written as a negated comparison so that a NaN scale is turned away together with zero and
  // negative ones.
  float scale = canvas.scaleFactor();
  if (!(scale > 0) || !std::isfinite(scale)) return;
  VisitUi(canvas.gameObject(), Clip{}, scale);
}

void DrawList::VisitUi(const GameObject* object, Clip clip, float scaleFactor) {
  if (!object->IsActive()) return;
  // A mask clips this object's graphics and everything under it.
  bool masks = false, hideOwn = false;
  for (const auto& c : object->components()) {
    if (!c->enabled()) continue;
    if (dynamic_cast<const RectClip*>(c.get())) {
      masks = true;
    } else if (auto* m = dynamic_cast<const Mask*>(c.get())) {
      masks = true;
      hideOwn = hideOwn || !m->showMaskGraphic;
    }
  }
  if (masks) {
    Rect r = ScreenRectOf(object);
    if (!Finite(r)) return;
    Clip own{true, r.x, r.y, r.xMax(), r.yMax()};
    if (clip.on) {
      own.x0 = std::max(own.x0, clip.x0), own.y0 = std::max(own.y0, clip.y0);
      own.x1 = std::min(own.x1, clip.x1), own.y1 = std::min(own.y1, clip.y1);
    }
    if (own.x1 <= own.x0 || own.y1 <= own.y0) return;  // clipped to nothing
    clip = own;
  }
  if (!hideOwn)
    for (const auto& c : object->components())
      if (auto* g = dynamic_cast<const Graphic*>(c.get()); g && g->IsEnabledAndActive()) ScreenGraphic(*g, clip, scaleFactor);
  for (const Transform* child : object->transform()->children()) VisitUi(child->gameObject(), clip, scaleFactor);
}

void DrawList::ScreenGraphic(const Graphic& graphic, const Clip& clip, float scaleFactor) {
  const GameObject* go = graphic.gameObject();
  Rect r = ScreenRectOf(go);
  if (!Finite(r) || r.width <= 0 || r.height <= 0) return;
  if (clip.on && (r.xMax() <= clip.x0 || r.x >= clip.x1 || r.yMax() <= clip.y0 || r.y >= clip.y1)) return;
  Color color = graphic.DrawnColor();
  color.a = math::Clamp01(color.a);
  if (color.a <= 0) return;
  const size_t before = vertices.size();
  // Pixels per unit of the object's own rectangle: texts are laid out in units, sliced borders sized.
  Rect local;
  vec2 scale(scaleFactor);
  auto scaleFromUnits = [&] {
    local = LocalRectOf(go);
    if (local.width > 0) scale.x = r.width / local.width;
    if (local.height > 0) scale.y = r.height / local.height;
  };
  if (auto* image = dynamic_cast<const Image*>(&graphic)) {
    if (image->type == ImageType::Sliced) scaleFromUnits();
    ImageTriangles(screenBatches, *image, clip, vec3(0), r, scale, color, false);
  } else if (auto* text = dynamic_cast<const Text*>(&graphic)) {
    scaleFromUnits();
    TextTriangles(screenBatches, *text, clip, vec3(0), {r.x, r.y, local.width, local.height}, scale, color, false);
  }
  if (vertices.size() == before) return;
  // Boxes stay axis-aligned for layout and taps; only the drawing turns with the z rotations down to
  // the canvas (a back arrow is a turned forward arrow).
  float degrees = 0;
  for (const Transform* t = go->transform(); t && !t->gameObject()->Find<Canvas>(); t = t->parent())
    degrees += t->localEulerAngles().z;
  if (std::fabs(std::remainder(degrees, 360.0f)) > 0.01f) {
    vec2 pivot(0.5f);
    if (auto* rt = go->Find<RectTransform>()) pivot = rt->pivot;
    const vec2 c(r.x + pivot.x * r.width, r.y + pivot.y * r.height);
    const float a = degrees * kDeg2Rad, cs = std::cos(a), sn = std::sin(a);
    for (size_t i = before; i < vertices.size(); ++i) {
      vec3& p = vertices[i].anchor;
      const float x = p.x - c.x, y = p.y - c.y;
      p.x = c.x + x * cs - y * sn;
      p.y = c.y + x * sn + y * cs;
    }
  }
  ++screenGraphics;
  const float W = static_cast<float>(Screen::width), H = static_cast<float>(Screen::height);
  bool covers = r.x <= 0.5f && r.y <= 0.5f && r.xMax() >= W - 0.5f && r.yMax() >= H - 0.5f &&
                (!clip.on || (clip.x0 <= 0.5f && clip.y0 <= 0.5f && clip.x1 >= W - 0.5f && clip.y1 >= H - 0.5f));
  if (covers && dynamic_cast<const Image*>(&graphic)) ++fullScreen;
}

// ---- graphics in the world ----

void DrawList::WorldGraphic(const Graphic& graphic) {
  const GameObject* go = graphic.gameObject();
  Transform* t = go->transform();
  vec3 at = t->position();
  vec3 s = t->lossyScale() * Canvas::kWorldUnitsPerUnit;
  if (!std::isfinite(at.x + at.y + at.z + s.x + s.y)) return;
  Color color = graphic.DrawnColor();
  color.a = math::Clamp01(color.a);
  if (color.a <= 0) return;
  // The rectangle about the pivot: a RectTransform's, or a 100-unit square (text: a point to centre on).
  bool isText = dynamic_cast<const Text*>(&graphic) != nullptr;
  Rect local = isText ? Rect{} : Rect{-50, -50, 100, 100};
  if (auto* rt = go->Find<RectTransform>()) local = rt->rect();
  if (!Finite(local)) return;
  const size_t before = vertices.size();
  if (auto* image = dynamic_cast<const Image*>(&graphic)) {
    Rect r{local.x * s.x, local.y * s.y, local.width * s.x, local.height * s.y};
    ImageTriangles(worldBatches, *image, Clip{}, at, r, {s.x, s.y}, color, true);
  } else if (auto* text = dynamic_cast<const Text*>(&graphic)) {
    TextTriangles(worldBatches, *text, Clip{}, at, {local.x * s.x, local.y * s.y, local.width, local.height}, {s.x, s.y},
                  color, true);
  }
  if (vertices.size() == before) return;
  worldBatches.back().centre = at;
  ++worldGraphics;
}

// ---- triangles ----

int DrawList::SpriteIndex(const std::string& name) {
  // Works like TextureIndex but with a numbering of its own: an index from one table means nothing
  // in the other.
  if (auto it = spriteIndex_.find(name); it != spriteIndex_.end()) return it->second;
  int index = 0;
  if (IsKnownSprite(name)) {
    index = static_cast<int>(spriteNames_.size());
    spriteNames_.push_back(name);
  } else {
    Log::Warning("renderer: no sprite \"" + name + "\"; drawn plain");
  }
  spriteIndex_.emplace(name, index);
  return index;
}

const TextLayout& DrawList::LayoutOf(const Text& text, const vec2& size) {
  CachedLayout& c = layouts_[&text];
  int alignment = static_cast<int>(text.alignment);
  if (c.frame == 0 || c.text != text.text || c.size != size || c.fontSize != text.fontSize ||
      c.alignment != alignment || c.bold != text.bold || c.wrap != text.wrap) {
    TextStyle style;
    style.fontSize = static_cast<float>(text.fontSize);
    style.alignment = text.alignment;
    style.bold = text.bold;
    style.wrap = text.wrap;
    c.text = text.text;
    c.size = size;
    c.fontSize = text.fontSize;
    c.alignment = alignment;
    c.bold = text.bold;
    c.wrap = text.wrap;
    c.layout = Font::Default().Layout(text.text, size, style);
  }
  c.frame = frame_;
  return c.layout;
}

// Makes the last batch one that the coming vertices can join, opening another if needed. The
// caller must then append the vertices and raise the count of that batch itself.
void DrawList::Batch(std::vector<UiBatch>& batches, int texture, const Clip& clip, bool newBatch) {
  int sc[4] = {0, 0, 0, 0};
  if (clip.on) {
    // The clip is rounded outwards so that partly covered pixels are kept: 10.4 to 20.2 starts at
    // 10 and is 21 - 10 = 11 wide.
    sc[0] = static_cast<int>(std::floor(clip.x0));
    sc[1] = static_cast<int>(std::floor(clip.y0));
    sc[2] = static_cast<int>(std::ceil(clip.x1)) - sc[0];
    sc[3] = static_cast<int>(std::ceil(clip.y1)) - sc[1];
  }
  if (!newBatch && !batches.empty()) {
    // Besides equal texture and clip, the batch must end exactly where the vertex list ends,
    // because a batch is one unbroken range of a list that screen and world graphics share.
    const UiBatch& b = batches.back();
    if (b.texture == texture && b.clip == clip.on && std::equal(sc, sc + 4, b.scissor) &&
        b.first + b.count == vertices.size())
      return;
  }
  UiBatch b;
  b.texture = texture;
  b.first = static_cast<uint32_t>(vertices.size());
  b.clip = clip.on;
  std::copy(sc, sc + 4, b.scissor);
  batches.push_back(b);
}

void DrawList::Quad(std::vector<UiBatch>& batches, int texture, const Clip& clip, const vec3& anchor, vec2 p0,
                    vec2 p1, vec2 uv0, vec2 uv1, const Color& color, bool newBatch) {
  Batch(batches, texture, clip, newBatch);
  auto v = [&](float x, float y, float u, float w) {
    // Screen quads put their position in the anchor (offset 0); world quads keep it in the offset.
    if (&batches == &screenBatches)
      vertices.push_back({vec3(x, y, 0), vec2(0), {u, w}, color});
    else
      vertices.push_back({anchor, {x, y}, {u, w}, color});
  };
  v(p0.x, p0.y, uv0.x, uv0.y);
  v(p1.x, p0.y, uv1.x, uv0.y);
  v(p1.x, p1.y, uv1.x, uv1.y);
  v(p0.x, p0.y, uv0.x, uv0.y);
  v(p1.x, p1.y, uv1.x, uv1.y);
  v(p0.x, p1.y, uv0.x, uv1.y);
  batches.back().count += 6;
}

void DrawList::ImageTriangles(std::vector<UiBatch>& batches, const Image& image, const Clip& clip,
                              const vec3& anchor, Rect r, vec2 unitScale, const Color& color, bool newBatch) {
  int texture = SpriteIndex(image.sprite);
  if (image.type == ImageType::Sliced && texture != 0) {
    auto it = borders_.find(texture);
    if (it == borders_.end()) it = borders_.emplace(texture, SpriteBorder(image.sprite)).first;
    if (it->second > 0) {
      SlicedTriangles(batches, image, texture, it->second, clip, anchor, r, unitScale, color, newBatch);
      return;
    }
  }
  // Sprites are square pictures; plain ones have no shape to keep.
  if (image.preserveAspect && texture != 0) {
    float side = std::min(r.width, r.height);
    r = {r.x + (r.width - side) * 0.5f, r.y + (r.height - side) * 0.5f, side, side};
  }
  // Texture rows run from the top: v = 0 at the rectangle's top edge.
  vec2 p0(r.x, r.y), p1(r.xMax(), r.yMax()), uv0(0, 1), uv1(1, 0);
  if (image.type != ImageType::Filled) {
    Quad(batches, texture, clip, anchor, p0, p1, uv0, uv1, color, newBatch);
    return;
  }
  float amount = math::Clamp01(image.fillAmount);
  if (!(amount > 0)) return;
  if (image.fillMethod == FillMethod::Horizontal || image.fillMethod == FillMethod::Vertical) {
    int axis = image.fillMethod == FillMethod::Horizontal ? 0 : 1;
    if (image.fillOrigin == 1) {
      p0[axis] = p1[axis] - (p1[axis] - p0[axis]) * amount;
      uv0[axis] = uv1[axis] - (uv1[axis] - uv0[axis]) * amount;
    } else {
      p1[axis] = p0[axis] + (p1[axis] - p0[axis]) * amount;
      uv1[axis] = uv0[axis] + (uv1[axis] - uv0[axis]) * amount;
    }
    Quad(batches, texture, clip, anchor, p0, p1, uv0, uv1, color, newBatch);
    return;
  }
  // Radial: a fan from the centre, clockwise from the origin side (0 bottom, 1 right, 2 top, 3 left),
  // reaching the rectangle's edges and corners.
  constexpr float kPi = 3.14159265f;
  const float start = (-90.0f + 90.0f * static_cast<float>(((image.fillOrigin % 4) + 4) % 4)) * kDeg2Rad;
  const float sweep = 2 * kPi * amount;
  std::vector<float> steps;
  constexpr int kSegments = 48;
  for (int i = 0; i <= kSegments; ++i) steps.push_back(sweep * static_cast<float>(i) / kSegments);
  for (int k = 0; k < 4; ++k) {
    // Corner angles, as distances clockwise from the start.
    float corner = std::fmod(start - (kPi * 0.25f + kPi * 0.5f * static_cast<float>(k)) + 4 * kPi, 2 * kPi);
    if (corner < sweep) steps.push_back(corner);
  }
  std::sort(steps.begin(), steps.end());
  Batch(batches, texture, clip, newBatch);
  vec2 c = r.center();
  auto edge = [&](float along) {
    float a = start - along;
    vec2 d(std::cos(a), std::sin(a));
    d /= std::max(std::fabs(d.x), std::fabs(d.y));  // onto the square's edge
    return d;
  };
  auto put = [&](vec2 unit) {
    vec2 p(c.x + unit.x * r.width * 0.5f, c.y + unit.y * r.height * 0.5f);
    vec2 uv((unit.x + 1) * 0.5f, (1 - unit.y) * 0.5f);
    if (&batches == &screenBatches)
      vertices.push_back({vec3(p, 0), vec2(0), uv, color});
    else
      vertices.push_back({anchor, p, uv, color});
  };
  for (size_t i = 0; i + 1 < steps.size(); ++i) {
    if (steps[i + 1] - steps[i] < 1e-6f) continue;
    put(vec2(0));
    put(edge(steps[i + 1]));  // clockwise pair, in the order the first turns
    put(edge(steps[i]));
    batches.back().count += 3;
  }
}

void DrawList::SlicedTriangles(std::vector<UiBatch>& batches, const Image& image, int texture, int border,
                               const Clip& clip, const vec3& anchor, const Rect& rect, vec2 unitScale,
                               const Color& color, bool newBatch) {
  float multiplier = image.pixelsPerUnitMultiplier;
  if (!(multiplier > 0) || !std::isfinite(multiplier)) {
    const std::string& name = image.gameObject() ? image.gameObject()->name : image.sprite;
    if (badMultipliers_.insert(name).second)
      Log::Warning("renderer: image '" + name + "' has pixelsPerUnitMultiplier " + std::to_string(multiplier) +
                   ", which must be a number above 0; drawn with 1");
    multiplier = 1;
  }
  // Capped so a tiny multiplier still gives finite sizes; they shrink to the rectangle below anyway.
  const float units = std::min(static_cast<float>(border) / multiplier, 1e6f);
  float bx = units * std::fabs(unitScale.x), by = units * std::fabs(unitScale.y);
  // A mirrored world rectangle is drawn unmirrored: the bordered pictures are symmetric.
  Rect r{rect.width < 0 ? rect.xMax() : rect.x, rect.height < 0 ? rect.yMax() : rect.y, std::fabs(rect.width),
         std::fabs(rect.height)};
  // Too small for two borders: both shrink by one factor, so the corners stay round.
  float fit = 1;
  if (2 * bx > r.width) fit = std::min(fit, r.width / (2 * bx));
  if (2 * by > r.height) fit = std::min(fit, r.height / (2 * by));
  if (!std::isfinite(bx) || !std::isfinite(by)) return;
  bx *= fit, by *= fit;
  const float b = static_cast<float>(border) / static_cast<float>(kSpriteSize);
  // Columns left to right, rows bottom to top; texture rows run from the top.
  const float xs[4] = {r.x, r.x + bx, r.xMax() - bx, r.xMax()};
  const float ys[4] = {r.y, r.y + by, r.yMax() - by, r.yMax()};
  const float us[4] = {0, b, 1 - b, 1};
  const float vs[4] = {1, 1 - b, b, 0};
  bool first = true;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      if (i == 1 && j == 1 && !image.fillCenter) continue;
      if (!(xs[i + 1] > xs[i]) || !(ys[j + 1] > ys[j])) continue;  // a cell squeezed to nothing
      Quad(batches, texture, clip, anchor, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]},
           {us[i + 1], vs[j + 1]}, color, newBatch && first);
      first = false;
    }
}

void DrawList::TextTriangles(std::vector<UiBatch>& batches, const Text& text, const Clip& clip, const vec3& anchor,
                             const Rect& r, vec2 scale, const Color& color, bool newBatch) {
  if (text.text.empty() || text.fontSize <= 0) return;
  const Font& font = Font::Default();
  const TextLayout& layout = LayoutOf(text, {r.width, r.height});
  if (layout.glyphs.empty()) return;
  // Without the font's atlas every glyph is a plain box.
  const bool atlas = font.loaded() && !font.atlas().empty();
  const int texture = atlas ? UiBatch::kFont : 0;
  const int passes = text.bold ? 2 : 1;
  const float boldShift = static_cast<float>(text.fontSize) * kBoldOffset * scale.x;
  bool first = true;
  for (int pass = 0; pass < passes; ++pass)
    for (const GlyphQuad& g : layout.glyphs) {
      float x0 = r.x + g.box.x * scale.x + boldShift * static_cast<float>(pass), y0 = r.y + g.box.y * scale.y;
      vec2 uv0 = atlas ? g.uvMin : vec2(0.5f), uv1 = atlas ? g.uvMax : vec2(0.5f);
      Quad(batches, texture, clip, anchor, {x0, y0}, {x0 + g.box.width * scale.x, y0 + g.box.height * scale.y}, uv0,
           uv1, color, newBatch && first);
      first = false;
    }
}

}  // namespace engine::gl
