/*
 * Writes an object hierarchy as JSON in the format the loader reads. The Writer first collects the
 * tree, parents before children, and gives each object a unique id; only then does it write, so a
 * reference may point to an object that comes later in the list. Values equal to their defaults
 * are left out. Field writers call back into Reference to turn pointers into ids, and whatever
 * can't be expressed throws DataError.
 */
#include "engine/data/writer.h"

#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/core/registry_codec.h"
#include "engine/data/data_file.h"

namespace engine {

namespace {

class Writer : public WriteContext {
 public:
  explicit Writer(GameObject* root) {
    Collect(root);
    for (GameObject* go : objects_) {
      std::string base = go->name.empty() ? "object" : go->name;
      for (char& ch : base)
        if (ch == '/') ch = '_';
      std::string id = base;
      // Two objects named "Box" become "Box" and "Box_2"; a later one really named "Box_2" becomes
      // "Box_2_2". Slashes were replaced above because they separate child names in a reference.
      for (int n = 2; taken_.count(id); ++n) id = base + "_" + std::to_string(n);
      taken_.insert({id, go});
      ids_[go] = id;
    }
  }

  // Called by a field's write function while WriteComponent runs, so where_ already names the
  // field for the error messages.
  void Reference(const Object* object, DataOut& out) override {
    if (!object) {
      out.json() = nullptr;
      return;
    }
    if (auto* go = dynamic_cast<const GameObject*>(object)) {
      out.json() = IdOf(go, "an object");
      return;
    }
    auto* c = dynamic_cast<const Component*>(object);
    if (!c) throw DataError(where_ + ": a reference that is neither an object nor a component");
    const std::string id = IdOf(c->gameObject(), c->Type().name);
    // The file holds just the object's id, which the loader resolves to the first component of the
    // field's type. A reference to a second one would silently come back as the first, so it is
    // refused.
    if (c->gameObject()->Find(c->Type()) != c)
      throw DataError(where_ + ": refers to a " + c->Type().name + " of '" + c->gameObject()->name +
                      "' that is not the first of its type there");
    out.json() = id;
  }

  Json Write() {
    Json list = Json::array();
    for (GameObject* go : objects_) list.push_back(WriteObject(go));
    return {{"objects", list}};
  }

 private:
  void Collect(GameObject* go) {
    objects_.push_back(go);
    for (Transform* child : go->transform()->children()) Collect(child->gameObject());
  }

  std::string IdOf(const GameObject* go, const std::string& what) {
    auto it = ids_.find(go);
    if (it == ids_.end())
      throw DataError(where_ + ": refers to " + what + " of '" + go->name + "', outside the written objects");
    return it->second;
  }

  Json WriteObject(GameObject* go) {
    const std::string& id = ids_[go];
    Json o = {{"id", id}};
    // The loader defaults the name to the id, so it is needed only where they differ: a duplicate,
    // a name with a slash or an empty name.
    if (go->name != id) o["name"] = go->name;
    Transform* t = go->transform();
    // The root passed in must have no parent: one outside the collected tree has no id, and at()
    // throws std::out_of_range.
    if (t->parent()) o["parent"] = ids_.at(t->parent()->gameObject());
    if (!go->IsActivated()) o["active"] = false;
    if (go->tag != "Untagged") o["tag"] = go->tag;
    if (go->layer != 0) o["layer"] = go->layer;
    // Flushes tiny values, and with them negative zero, to plain 0, so 3e-8 is written as 0.
    auto rounded = [](float v) { return detail::FloatJson(std::abs(v) < 1e-6f ? 0.0f : v); };
    auto vec = [&](const vec3& v) { return Json::array({rounded(v.x), rounded(v.y), rounded(v.z)}); };
    if (t->localPosition() != vec3(0)) o["position"] = vec(t->localPosition());
    const vec3 euler = math::EulerAngles(t->localRotation());
    // Compared with a tolerance, since angles converted from a quaternion are rarely exactly zero.
    if (glm::length(euler) > 1e-4f) o["rotation"] = vec(euler);
    if (t->localScale() != vec3(1)) o["scale"] = vec(t->localScale());
    Json components = Json::array();
    for (const auto& c : go->components()) {
      // The transform is already covered by the parent, position, rotation and scale keys.
      if (c.get() == t) continue;
      components.push_back(WriteComponent(go, c.get()));
    }
    if (!components.empty()) o["components"] = components;
    return o;
  }

  Json WriteComponent(GameObject* go, engine::Component* c) {
    const TypeInfo& type = c->Type();
    Json j = {{"type", type.name}};
    if (!c->enabled()) j["enabled"] = false;
    if (!type.create) throw DataError("object '" + go->name + "': " + type.name + " cannot be made from data");
    // A newly created component supplies the defaults. Each field is written from both and kept
    // only if the JSON differs, so a null reference that is null by default is omitted.
    std::unique_ptr<engine::Component> fresh = type.create();
    Json fields = Json::object();
    for (const FieldInfo* f : type.AllFields()) {
      // Must be set before the write calls below, which may throw through Reference.
      where_ = "object '" + go->name + "', component " + type.name + ", field \"" + f->name + "\"";
      if (!f->write) throw DataError(where_ + ": a field of type " + f->typeName + " cannot be written");
      Json value, unchanged;
      DataOut valueOut(value), unchangedOut(unchanged);
      f->write(c, valueOut, *this);
      f->write(fresh.get(), unchangedOut, *this);
      if (value != unchanged) fields[f->name] = std::move(value);
    }
    if (!fields.empty()) j["fields"] = fields;
    return j;
  }

  std::vector<GameObject*> objects_;
  std::map<const GameObject*, std::string> ids_;
  std::map<std::string, GameObject*> taken_;
  std::string where_;
};

}  // namespace

Json WriteObjects(GameObject* root) { return Writer(root).Write(); }

std::string WriteObjectsText(GameObject* root, const std::string& header) {
  Json json = WriteObjects(root);
  std::ostringstream out;
  // The header goes out unchanged before the opening brace, so a "//" comment in it has to end
  // with a newline or it would swallow the brace.
  out << header;
  out << "{\n  \"objects\": [\n";
  const Json& list = json["objects"];
  // Puts each object on a line of its own, with a comma after all but the last.
  for (size_t i = 0; i < list.size(); ++i) out << "    " << list[i].dump() << (i + 1 < list.size() ? ",\n" : "\n");
  out << "  ]\n}\n";
  return out.str();
}

}  // namespace engine
