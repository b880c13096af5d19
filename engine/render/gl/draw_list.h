#pragma once
// One frame's draw list, gathered from the scene on the CPU alone (no GL), so its cost can be measured
// and its content checked without a context: the cameras, the 3D items, and the interface as
// triangles (canvases in screen pixels, graphics outside any canvas as camera-facing quads in the world).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/font.h"

namespace engine {
class Camera;
class Canvas;
class GameObject;
class Graphic;
class Image;
class Material;
class Text;
}  // namespace engine

namespace engine::gl {

enum class ItemKind : uint8_t { Lit, Unlit, Billboard };

// One 3D thing to draw, gathered once per frame and drawn by every camera.
struct DrawItem {
  mat4 model;   // billboards: translation only, the size in [0][0]
  Color color;
  vec3 centre;  // sorting point
  int queue = 2000;
  float tiling = 1;        // the texture repeats this many times across the mesh's 0..1
  uint16_t texture = 0;    // index into DrawList::textures(); 0 untextured
  uint8_t mesh = 0;
  ItemKind kind = ItemKind::Lit;
  bool transparent = false;
};

// An interface vertex: drawn at anchor + right * offset.x + up * offset.y, where right and up are the
// screen's axes for canvases (anchor in pixels, offset 0) and the camera's for world graphics.
struct UiVertex {
  vec3 anchor;
  vec2 offset;
  vec2 uv;
  Color color;
};

// Triangles sharing a texture and a clip rectangle.
struct UiBatch {
  static constexpr int kFont = -1;  // texture: the font atlas; 0 and up are sprites by index
  int texture = 0;
  uint32_t first = 0, count = 0;  // vertices
  bool clip = false;
  int scissor[4] = {0, 0, 0, 0};  // x, y, width, height in pixels from the bottom-left
  vec3 centre{0};              // world batches: the sorting point
};

class DrawList {
 public:
  // Reads the current scene.
  void Gather();
  // The order to draw in for `camera`: opaque items by queue, mesh, light and picture, transparent items and world
  // graphics by queue and farthest first.
  void SortFor(const Camera& camera);

  std::vector<const Camera*> cameras;  // by depth
  std::vector<DrawItem> items;
  std::vector<uint32_t> opaque, transparent, worldOrder;  // filled by SortFor
  std::vector<UiVertex> vertices;  // screen and world interface triangles
  std::vector<UiBatch> screenBatches;  // in drawing order
  std::vector<UiBatch> worldBatches;

  int screenGraphics = 0;  // interface graphics drawn on canvases
  int worldGraphics = 0;   // graphics drawn in the world
  int fullScreen = 0;      // canvas graphics covering the whole window (the fade panel)

  // Sprite names by texture index (0 is plain).
  const std::vector<std::string>& sprites() const { return spriteNames_; }
  // Material and sky pictures by DrawItem::texture (0 is none): the sprite names, repeated across
  // meshes. A material names its picture in "_BaseMap", or else "_MainTex"; its "_Tiling" (default 1)
  // repeats it. Unknown names draw untextured and are logged once.
  const std::vector<std::string>& textures() const { return textureNames_; }
  int skyTexture = 0;  // SceneLook::skyboxTexture as an index of textures(); 0: the plain sky colour

 private:
  struct Clip {
    bool on = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  // One mesh to draw, placed by `model`; an unknown mesh name is logged once and left out.
  void MeshItem(const GameObject& go, const std::string& meshName, const mat4& model, const Material* m);
  void GatherCanvas(const Canvas& canvas);
  void VisitUi(const GameObject* object, Clip clip, float scaleFactor);
  void ScreenGraphic(const Graphic& graphic, const Clip& clip, float scaleFactor);
  void WorldGraphic(const Graphic& graphic);
  int SpriteIndex(const std::string& name);
  // `user` names who asks in the log; nullptr is the sky.
  int TextureIndex(const std::string& name, const GameObject* user);
  float TilingOf(const Material& m);
  const TextLayout& LayoutOf(const Text& text, const vec2& size);
  // Appends a quad or triangles to the open batch (a new one when texture or clip differ).
  void Quad(std::vector<UiBatch>& batches, int texture, const Clip& clip, const vec3& anchor, vec2 p0,
            vec2 p1, vec2 uv0, vec2 uv1, const Color& color, bool newBatch = false);
  void Batch(std::vector<UiBatch>& batches, int texture, const Clip& clip, bool newBatch);
  // `unitScale`: what one canvas unit of the image measures in `r`'s coordinates (sliced borders).
  void ImageTriangles(std::vector<UiBatch>& batches, const Image& image, const Clip& clip, const vec3& anchor,
                      Rect r, vec2 unitScale, const Color& color, bool newBatch);
  void SlicedTriangles(std::vector<UiBatch>& batches, const Image& image, int texture, int border, const Clip& clip,
                       const vec3& anchor, const Rect& rect, vec2 unitScale, const Color& color, bool newBatch);
  void TextTriangles(std::vector<UiBatch>& batches, const Text& text, const Clip& clip, const vec3& anchor,
                     const Rect& r, vec2 scale, const Color& color, bool newBatch);

  std::vector<std::string> spriteNames_{""};
  std::unordered_map<std::string, int> spriteIndex_{{"", 0}, {"white", 0}, {"plain", 0}};
  std::vector<std::string> textureNames_{""};
  // Unknown names map to 0 once logged.
  std::unordered_map<std::string, uint16_t> textureIndex_{{"", 0}, {"white", 0}, {"plain", 0}};
  std::unordered_set<std::string> badTilings_;
  std::unordered_set<std::string> badMultipliers_;  // objects already logged
  std::unordered_map<int, int> borders_;            // sprite index: border in picture pixels
  std::unordered_set<std::string> unknownMeshes_;
  std::vector<const Graphic*> worldPending_;
  struct CachedLayout {
    std::string text;
    vec2 size;
    int fontSize;
    int alignment;
    bool bold, wrap;
    uint32_t frame;
    TextLayout layout;
  };
  std::unordered_map<const Text*, CachedLayout> layouts_;
  uint32_t frame_ = 0;
  std::vector<float> distance_;
};

}  // namespace engine::gl
