#pragma once
// What an object looks like: a primitive mesh drawn with a material. The renderer reads these.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace engine {

// Colours, numbers and textures by property name ("_BaseColor", "_BaseMap", "_Mode"), keywords and a
// render queue. Shared materials live under Resources/Materials/<name>.json; a renderer's own instance
// is made on first use of material().
class Material {
 public:
  std::string name;
  std::string shader = "Standard";
  int renderQueue = 2000;

  void SetColor(const std::string& property, const Color& c) { colors[property] = c; }
  Color GetColor(const std::string& property) const;
  bool HasColor(const std::string& property) const { return colors.count(property) > 0; }
  void SetFloat(const std::string& property, float v) { floats[property] = v; }
  float GetFloat(const std::string& property) const;
  void SetInt(const std::string& property, int v) { floats[property] = static_cast<float>(v); }
  void SetTexture(const std::string& property, const std::string& texture) { textures[property] = texture; }
  std::string GetTexture(const std::string& property) const;
  void EnableKeyword(const std::string& k) { keywords.insert(k); }
  void DisableKeyword(const std::string& k) { keywords.erase(k); }
  bool IsKeywordEnabled(const std::string& k) const { return keywords.count(k) > 0; }

  // The main colour ("_BaseColor", falling back to "_Color"); white when unset.
  Color color() const;
  void SetMainColor(const Color& c) { SetColor("_BaseColor", c); }

  std::map<std::string, Color> colors;
  std::map<std::string, float> floats;
  std::map<std::string, std::string> textures;
  std::set<std::string> keywords;
};

using MaterialRef = std::shared_ptr<Material>;

// Data: {"color": [r,g,b,a], "shader": "...", "texture": "name", "tiling": n, "renderQueue": n} for a
// material of this renderer ("texture" is "_BaseMap", "tiling" its repeats "_Tiling"), or
// {"asset": "Materials/Name"} for a shared one.
template <>
struct FieldCodec<MaterialRef> {
  static constexpr const char* kName = "material";
  static MaterialRef Read(const DataValue& v, LoadContext& ctx);
  static void Write(const MaterialRef& v, DataOut& out, WriteContext& ctx);
  static void Copy(MaterialRef& dst, const MaterialRef& src, const RemapFn&);
};

// Shared materials by path, loaded once.
MaterialRef LoadSharedMaterial(const std::string& path);

class Drawer : public Component {
  VESKO_COMPONENT(Drawer, Component)
 public:
  MaterialRef sharedMaterial;
  bool castShadows = true;

  // This renderer's own material, copied from the shared one the first time it is asked for.
  Material& material();
  bool HasOwnMaterial() const { return ownMaterial_ != nullptr; }
  // What the renderer draws with: its own material if it made one, else the shared one.
  const Material* DrawnMaterial() const;

 private:
  MaterialRef ownMaterial_;
};

// "cube", "sphere", "capsule", "cylinder", "plane", "quad".
class MeshDrawer : public Drawer {
  VESKO_COMPONENT(MeshDrawer, Drawer)
 public:
  // One piece of a mesh merged from several: a primitive mesh placed by `matrix` in the renderer's own
  // object space, drawn with `material` (plain white when empty, as the piece was).
  struct MergedPiece {
    std::string mesh;
    mat4 matrix{1};
    MaterialRef material;
  };

  std::string mesh = "cube";
  // Drawn in place of `mesh` while `mesh` is empty; they move with the object. Set by code, not data.
  std::vector<MergedPiece> mergedPieces;
};

// A body that bends with bones; drawn from its primitive parts for now.
class SkinnedMeshDrawer : public MeshDrawer {
  VESKO_COMPONENT(SkinnedMeshDrawer, MeshDrawer)
};

// A box along the world axes: its centre and half its size on each axis.
struct AxisAlignedBox {
  vec3 centre{0};
  vec3 halfSize{0};
};

// A picture on a quad of one unit by one in its object's x-y plane, centred on the object.
class SpriteDrawer : public Drawer {
  VESKO_COMPONENT(SpriteDrawer, Drawer)
 public:
  std::string sprite;
  Color color = Color::White();

  // The smallest world box around the quad as its object places it now.
  AxisAlignedBox WorldBox() const;
};

}  // namespace engine
