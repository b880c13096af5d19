#include "engine/render/drawer.h"

#include <limits>
#include <unordered_map>

#include "engine/core/registry_codec.h"
#include "engine/data/data_file.h"
#include "engine/data/resources.h"

namespace engine {

Color Material::GetColor(const std::string& property) const {
  auto it = colors.find(property);
  return it == colors.end() ? Color::White() : it->second;
}
float Material::GetFloat(const std::string& property) const {
  auto it = floats.find(property);
  return it == floats.end() ? 0.0f : it->second;
}
std::string Material::GetTexture(const std::string& property) const {
  auto it = textures.find(property);
  return it == textures.end() ? std::string() : it->second;
}
Color Material::color() const {
  if (HasColor("_BaseColor")) return GetColor("_BaseColor");
  return GetColor("_Color");
}

namespace {
MaterialRef ReadInline(const Json& v, LoadContext& ctx) {
  auto m = std::make_shared<Material>();
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& key = it.key();
    if (key == "color") {
      m->SetColor("_BaseColor", FieldCodec<Color>::Read(*it, ctx));
    } else if (key == "shader") {
      m->shader = FieldCodec<std::string>::Read(*it, ctx);
    } else if (key == "texture") {
      m->SetTexture("_BaseMap", FieldCodec<std::string>::Read(*it, ctx));
    } else if (key == "tiling") {
      m->SetFloat("_Tiling", FieldCodec<float>::Read(*it, ctx));
    } else if (key == "renderQueue") {
      m->renderQueue = FieldCodec<int>::Read(*it, ctx);
    } else if (key == "name") {
      m->name = FieldCodec<std::string>::Read(*it, ctx);
    } else {
      ctx.Fail("unknown material key \"" + key + "\" (known: color, shader, texture, tiling, renderQueue, name, asset)");
    }
  }
  return m;
}

std::unordered_map<std::string, MaterialRef>& SharedMaterials() {
  static std::unordered_map<std::string, MaterialRef> cache;
  return cache;
}

class MaterialFileContext : public LoadContext {
 public:
  explicit MaterialFileContext(std::string file) : file_(std::move(file)) {}
  GameObject* FindObject(const std::string&) override { Throw("a material refers to no objects"); }
  GameObject* LoadTemplate(const std::string&) override { Throw("a material refers to no templates"); }
  [[noreturn]] void Fail(const std::string& problem) override { Throw(problem); }

 private:
  // Not virtual, so the compiler knows the callers above never return.
  [[noreturn]] void Throw(const std::string& problem) const { throw DataError(file_ + ": " + problem); }

  std::string file_;
};
}  // namespace

MaterialRef LoadSharedMaterial(const std::string& path) {
  static uint64_t generation = Resources::Generation();
  if (generation != Resources::Generation()) {
    SharedMaterials().clear();
    generation = Resources::Generation();
  }
  auto& cache = SharedMaterials();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  std::filesystem::path file = Resources::FileOf(path);
  std::string shown = Resources::DisplayName(file);
  MaterialFileContext ctx(shown);
  Json json = ReadJsonFile(file, shown);
  if (!json.is_object()) ctx.Fail("a material file holds one object");
  MaterialRef m = ReadInline(json, ctx);
  if (m->name.empty()) m->name = path;
  cache[path] = m;
  return m;
}

MaterialRef FieldCodec<MaterialRef>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  if (v.is_null()) return nullptr;
  if (!v.is_object()) detail::WrongType(ctx, kName, v);
  if (auto it = v.find("asset"); it != v.end()) {
    if (v.size() != 1) ctx.Fail("a shared material reference holds only \"asset\"");
    try {
      return LoadSharedMaterial(FieldCodec<std::string>::Read(*it, ctx));
    } catch (const DataError& e) {
      ctx.Fail(std::string("material: ") + e.what());
    }
  }
  return ReadInline(v, ctx);
}

void FieldCodec<MaterialRef>::Write(const MaterialRef& v, DataOut& data, WriteContext& ctx) {
  Json& out = data.json();
  if (!v) {
    out = nullptr;
    return;
  }
  for (const auto& [path, shared] : SharedMaterials())
    if (shared == v) {
      out = {{"asset", path}};
      return;
    }
  out = Json::object();
  if (v->HasColor("_BaseColor")) out["color"] = WriteJson(v->GetColor("_BaseColor"), ctx);
  if (v->shader != Material().shader) out["shader"] = v->shader;
  if (!v->GetTexture("_BaseMap").empty()) out["texture"] = v->GetTexture("_BaseMap");
  if (v->floats.count("_Tiling")) out["tiling"] = detail::FloatJson(v->GetFloat("_Tiling"));
  if (v->renderQueue != Material().renderQueue) out["renderQueue"] = v->renderQueue;
  if (!v->name.empty()) out["name"] = v->name;
}

void FieldCodec<MaterialRef>::Copy(MaterialRef& dst, const MaterialRef& src, const RemapFn&) {
  // Copies share the material like the original did; own instances are made on demand.
  dst = src;
}

Material& Drawer::material() {
  if (!ownMaterial_) ownMaterial_ = std::make_shared<Material>(sharedMaterial ? *sharedMaterial : Material());
  return *ownMaterial_;
}

const Material* Drawer::DrawnMaterial() const {
  return ownMaterial_ ? ownMaterial_.get() : sharedMaterial.get();
}

VESKO_REGISTER(Drawer, "Drawer", [](auto& t) {
  t.Field("material", &Drawer::sharedMaterial);
  t.Field("castShadows", &Drawer::castShadows);
})
VESKO_REGISTER(MeshDrawer, "MeshDrawer", [](auto& t) { t.Field("mesh", &MeshDrawer::mesh); })
VESKO_REGISTER(SkinnedMeshDrawer, "SkinnedMeshDrawer", [](auto&) {})
VESKO_REGISTER(SpriteDrawer, "SpriteDrawer", [](auto& t) {
  t.Field("sprite", &SpriteDrawer::sprite);
  t.Field("color", &SpriteDrawer::color);
})

AxisAlignedBox SpriteDrawer::WorldBox() const {
  const mat4 m = transform()->localToWorldMatrix();
  vec3 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (float x : {-0.5f, 0.5f})
    for (float y : {-0.5f, 0.5f}) {
      const vec3 p(m * vec4(x, y, 0, 1));
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

}  // namespace engine
