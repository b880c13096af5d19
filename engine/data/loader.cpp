/*
 * Turns the JSON text of a data file into detached hierarchies of game objects and returns their
 * roots. The text is first parsed into a document by a builder that refuses repeated keys and deep
 * nesting. A loader made for that one document then goes over it in passes: ids and names, objects
 * with their components, parents, and field values last, so that a field can refer to an object
 * anywhere in the file. While it works it keeps a record of the current place, from which every
 * failure takes its message. A failed load frees what it had built before the error goes on to the
 * caller.
 */
#include "engine/data/loader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/data_file.h"
#include "engine/data/resources.h"

namespace engine {
namespace {

std::string Quoted(const std::string& s) { return QuoteText(s); }

std::string JoinQuoted(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + Quoted(n);
  return out;
}

// The key lists serve both as the check and as the text of the error, so a new key must be added
// here as well as read below; otherwise files that use it are refused.
const std::vector<std::string> kTopKeys = {"objects"};
const std::vector<std::string> kObjectKeys = {"id",       "name",     "parent", "active",     "tag",     "layer",
                                              "position", "rotation", "scale",  "components", "template",
                                              "overrides"};
const std::vector<std::string> kOverrideKeys = {"path", "type", "enabled", "fields"};
const std::vector<std::string> kComponentKeys = {"type", "enabled", "fields"};

bool Allowed(const std::vector<std::string>& keys, const std::string& key) {
  for (const auto& k : keys)
    if (k == key) return true;
  return false;
}

// Totals over all loads: nothing sets them back to zero, so the work of one load is the difference
// between two readings.
LoadWork g_work;

// Builds the document like the library's own parser and checks as it goes: a key given twice in one
// object is refused (the library would keep one of them silently), and so is nesting deeper than
// kMaxDataDepth, which no data needs and which would make every later walk over the value deep.
// Each check costs the same however large the file, so parsing stays linear.
class CheckedBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Keeps references to both arguments, which must outlive the builder.
  CheckedBuilder(Json& out, const std::string& file) : dom_(out), file_(file) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& text) { return dom_.number_float(v, text); }
  bool string(string_t& v) { return dom_.string(v); }
  bool binary(binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) {
    Deeper();
    // Every open object gets its own set of keys, so {"a": {"a": 1}} is accepted and {"a": 1, "a":
    // 2} is not.
    keys_.emplace_back();
    return dom_.start_object(n);
  }
  bool key(string_t& k) {
    ++g_work.keyChecks;
    // DataError is not one of the library's exceptions, so it passes through the handler in Parse
    // with this message unchanged.
    if (!keys_.back().insert(k).second) throw DataError(file_ + ": key " + Quoted(k) + " appears twice in one object");
    return dom_.key(k);
  }
  bool end_object() {
    keys_.pop_back();
    --depth_;
    return dom_.end_object();
  }
  // Arrays count towards the depth but have no keys, so no set is pushed here and none is popped
  // in end_array.
  bool start_array(std::size_t n) {
    Deeper();
    return dom_.start_array(n);
  }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    return dom_.parse_error(position, token, e);  // throws it
  }

 private:
  // Objects and arrays share one count. Exactly kMaxDataDepth levels are accepted; the next one is
  // refused before the document grows by it.
  void Deeper() {
    if (++depth_ > kMaxDataDepth)
      throw DataError(file_ + ": values are nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
  }

  // A class from the library's detail namespace, not its public interface, so an upgrade of the
  // library can change it.
  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  const std::string& file_;
  // One set per object still open, the innermost last.
  std::vector<std::unordered_set<std::string>> keys_;
  int depth_ = 0;
};

// Strict parsing also refuses anything after the first complete value, while comments are skipped.
// Syntax errors leave as DataError, so callers meet one kind of error for broken data.
Json Parse(const std::string& text, const std::string& file) {
  Json doc;
  CheckedBuilder builder(doc, file);
  try {
    Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict*/ true, /*ignore_comments*/ true);
  } catch (const Json::exception& e) {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (size_t end = what.find("] "); what.rfind("[json.", 0) == 0 && end != std::string::npos) what.erase(0, end + 2);
    // The library quotes the whole last token, which may be a long text or comment.
    if (what.size() > 2 * kMaxQuotedValue) what = what.substr(0, 2 * kMaxQuotedValue) + "...";
    throw DataError(file + ": not valid JSON: " + what);
  }
  return doc;
}

// Serves one load: the place, the entries and the list of built objects all belong to a single
// document.
class FileLoader final : public LoadContext {
 public:
  explicit FileLoader(const std::string& file) { where_.file = file; }

  std::vector<GameObject*> Run(const Json& doc) {
    try {
      return Build(doc);
    } catch (...) {
      // Every built object is a root or below one; free the roots only.
      std::vector<GameObject*> roots;
      // The roots are collected before any is freed. Freeing a root takes its children along, and
      // asking one of those for its parent afterwards would read freed memory.
      for (GameObject* go : built_)
        if (!go->transform()->parent()) roots.push_back(go);
      for (GameObject* go : roots) World::DeleteDetached(go);
      throw;
    }
  }

  // Splits at the first '/', which cannot be part of an id because Declare refuses it:
  // "rig/Arm/Hand" is the object with id "rig", then "Arm/Hand" below it. Gives null for an
  // unknown id, for a path that leads nowhere and for an object not created yet.
  GameObject* FindObject(const std::string& ref) override {
    size_t slash = ref.find('/');
    auto it = byId_.find(ref.substr(0, slash));
    if (it == byId_.end()) return nullptr;
    GameObject* go = entries_[it->second].go;
    if (!go || slash == std::string::npos) return go;
    Transform* t = go->transform()->Find(ref.substr(slash + 1));
    return t ? t->gameObject() : nullptr;
  }

  GameObject* LoadTemplate(const std::string& path) override {
    try {
      return Resources::LoadOrThrow(path);
    } catch (const DataError& e) {
      // Puts the place of the reference in front of the template's own error, so the message names
      // both files. Fail never returns, hence no return after it.
      Fail("template " + Quoted(path) + ": " + e.what());
    }
  }

  // The message uses `where_` as it stands at this moment, so each step must set the place before
  // it makes a check.
  [[noreturn]] void Fail(const std::string& problem) override { throw DataError(where_, problem); }

 private:
  // `fields` points into the parsed document and is null when the data gives none.
  struct PendingComponent {
    Component* component;
    const TypeInfo* type;
    const Json* fields;
  };
  // Entries stay in file order, and their indexes are what `byId_` and the parent table hold. `go`
  // is null until Create has run.
  struct Entry {
    const Json* json = nullptr;
    std::string id;
    std::string name;
    std::string label;  // the object as messages name it
    GameObject* go = nullptr;
    std::vector<PendingComponent> components;
  };

  // Sets all three parts at once, so that a component or field left from the previous step does
  // not appear in a later message.
  void At(const Entry& e, const std::string& component = "", const std::string& field = "") {
    where_.object = e.label;
    where_.component = component;
    where_.field = field;
  }

  [[noreturn]] void UnknownKey(const std::string& key, const std::vector<std::string>& keys) {
    where_.field = key;
    Fail("unknown key (expected one of " + JoinQuoted(keys) + ")");
  }

  // The key must be present: `at` throws the library's own exception otherwise, so callers test
  // `contains` first. The field stays set after the read, and a range check that follows is
  // reported under the same key.
  template <class T>
  T Read(const Json& object, const char* key) {
    where_.field = key;
    return FieldCodec<T>::Read(object.at(key), *this);
  }

  std::vector<GameObject*> Build(const Json& doc) {
    if (!doc.is_object()) detail::WrongType(*this, "an object holding \"objects\"", doc);
    for (const auto& [key, value] : doc.items())
      if (!Allowed(kTopKeys, key)) UnknownKey(key, kTopKeys);
    if (!doc.contains("objects")) Fail("no \"objects\" list");
    const Json& objects = doc["objects"];
    where_.field = "objects";
    if (!objects.is_array()) detail::WrongType(*this, "a list of objects", objects);

    entries_.reserve(objects.size());
    // Each pass runs over the whole file before the next begins. Parents need every object to
    // exist, and field values need the finished hierarchy, because a reference such as "id/Child"
    // walks down through children.
    for (size_t i = 0; i < objects.size(); ++i) Declare(objects[i], i);
    for (Entry& e : entries_) Create(e);
    std::vector<GameObject*> roots = Parent();
    for (Entry& e : entries_) ReadFields(e);
    return roots;
  }

  // Ids and names first, so every later message can name the object.
  void Declare(const Json& j, size_t index) {
    // Until the id and name are read, the object is known by its position, such as objects[3].
    where_ = {where_.file, "objects[" + std::to_string(index) + "]", "", ""};
    if (!j.is_object()) detail::WrongType(*this, "an object", j);
    Entry e;
    e.json = &j;
    where_.field = "id";
    if (!j.contains("id")) Fail("missing");
    e.id = Read<std::string>(j, "id");
    // A '/' would make the id look like a path of child names to FindObject.
    if (e.id.empty() || e.id.find('/') != std::string::npos) Fail("an id is not empty and has no '/'");
    e.name = j.contains("name") ? Read<std::string>(j, "name") : e.id;
    e.label = "object " + Quoted(e.name) + " (id " + Quoted(e.id) + ")";
    where_.object = e.label;
    where_.field = "";
    for (const auto& [key, value] : j.items())
      if (!Allowed(kObjectKeys, key)) UnknownKey(key, kObjectKeys);
    // The index stored is the one this entry gets from the push_back below. For an id already
    // taken, emplace changes nothing and `it` leads to the earlier entry, which the message names.
    if (auto [it, added] = byId_.emplace(e.id, entries_.size()); !added) {
      where_.field = "id";
      Fail("id " + Quoted(e.id) + " is already used by " + entries_[it->second].label);
    }
    entries_.push_back(std::move(e));
  }

  void Create(Entry& e) {
    At(e);
    const Json& j = *e.json;
    // An object is either a copy of a template, adjusted through overrides, or a plain one with
    // its own component list; mixing the two is refused.
    if (j.contains("template")) {
      if (j.contains("components")) {
        where_.field = "components";
        Fail("a copy of a template has no components of its own");
      }
      GameObject* original = LoadTemplate(Read<std::string>(j, "template"));
      // The template is copied, so the name, overrides and other values set below do not touch the
      // original.
      e.go = World::Get().CloneHierarchy(original);
      e.go->name = e.name;
    } else {
      if (j.contains("overrides")) {
        where_.field = "overrides";
        Fail("only a copy of a template takes overrides");
      }
      e.go = World::NewDetached(e.name);
    }
    // Recorded before the steps that can fail on bad data, so that Run can free the object if one
    // of them throws.
    built_.push_back(e.go);
    if (j.contains("overrides")) Overrides(e, j["overrides"]);

    GameObject* go = e.go;
    // A key that is absent writes nothing: the object keeps what it got from NewDetached or from
    // the template's copy.
    if (j.contains("active")) go->Activate(Read<bool>(j, "active"));
    if (j.contains("tag")) go->tag = Read<std::string>(j, "tag");
    if (j.contains("layer")) {
      // Read in a wide type and tested before it is narrowed, so 300 is reported as outside 0..31.
      long long layer = Read<long long>(j, "layer");
      if (layer < 0 || layer > 31) Fail("layer " + std::to_string(layer) + " is outside 0..31");
      go->layer = static_cast<int>(layer);
    }
    Transform* t = go->transform();
    if (j.contains("position")) t->SetLocalPosition(Read<vec3>(j, "position"));
    if (j.contains("rotation")) t->SetLocalRotation(Read<quat>(j, "rotation"));
    if (j.contains("scale")) t->SetLocalScale(Read<vec3>(j, "scale"));

    if (!j.contains("components")) return;
    const Json& list = j["components"];
    where_.field = "components";
    if (!list.is_array()) detail::WrongType(*this, "a list of components", list);
    for (size_t i = 0; i < list.size(); ++i) Add(e, list[i], i);
  }

  // Field values set on components of a template copy: [{"path": "Rig", "type": "Animator", "fields": {...}}];
  // "path" names an object below the copy by child names (the copy itself when absent).
  void Overrides(Entry& e, const Json& list) {
    where_.field = "overrides";
    if (!list.is_array()) detail::WrongType(*this, "a list of overrides", list);
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& j = list[i];
      // Stands in for the component in messages until the type is known.
      At(e, "overrides[" + std::to_string(i) + "]");
      if (!j.is_object()) detail::WrongType(*this, "an object with \"type\"", j);
      for (const auto& [key, value] : j.items())
        if (!Allowed(kOverrideKeys, key)) UnknownKey(key, kOverrideKeys);
      GameObject* target = e.go;
      if (j.contains("path")) {
        std::string path = Read<std::string>(j, "path");
        Transform* t = path.empty() ? e.go->transform() : e.go->transform()->Find(path);
        if (!t) Fail("the copy has no object at " + Quoted(path));
        target = t->gameObject();
      }
      where_.field = "type";
      if (!j.contains("type")) Fail("missing");
      std::string typeName = Read<std::string>(j, "type");
      const TypeInfo* type = Registry::Find(typeName);
      if (!type) Fail("unknown component type " + Quoted(typeName));
      // An override changes a component that the copy already has; it does not add one.
      Component* c = target->Find(*type);
      if (!c) Fail("object " + Quoted(target->name) + " of the copy has no " + typeName);
      where_.component = "component " + typeName;
      if (j.contains("enabled")) c->SetEnabled(Read<bool>(j, "enabled"));
      const Json* fields = nullptr;
      if (j.contains("fields")) {
        fields = &j["fields"];
        where_.field = "fields";
        if (!fields->is_object()) detail::WrongType(*this, "an object of field values", *fields);
      }
      // Only `enabled` is applied at once. The field values join the same list as those of
      // ordinary components and wait for ReadFields.
      e.components.push_back({c, type, fields});
    }
  }

  void Add(Entry& e, const Json& j, size_t index) {
    At(e, "components[" + std::to_string(index) + "]");
    if (!j.is_object()) detail::WrongType(*this, "an object with \"type\"", j);
    where_.field = "type";
    if (!j.contains("type")) Fail("missing");
    std::string typeName = Read<std::string>(j, "type");
    const TypeInfo* type = Registry::Find(typeName);
    if (!type) Fail("unknown component type " + Quoted(typeName));
    if (type == &Transform::StaticType()) Fail("every object has a Transform: set its position, rotation and scale");
    // A type without a create function cannot be built by itself.
    if (!type->create) Fail(typeName + " is abstract");
    where_.component = "component " + typeName;
    where_.field = "";
    for (const auto& [key, value] : j.items())
      if (!Allowed(kComponentKeys, key)) UnknownKey(key, kComponentKeys);
    bool enabled = j.contains("enabled") ? Read<bool>(j, "enabled") : true;
    const Json* fields = nullptr;
    if (j.contains("fields")) {
      fields = &j["fields"];
      where_.field = "fields";
      if (!fields->is_object()) detail::WrongType(*this, "an object of field values", *fields);
    }
    // Added with its fields unset, after the entry's shape has been checked. By the time any field
    // is read, references to this component can find it.
    Component* c = e.go->Add(*type);
    if (!enabled) c->SetEnabled(false);
    e.components.push_back({c, type, fields});
  }

  // Checks every parent before moving any object, then parents in file order so children keep it.
  std::vector<GameObject*> Parent() {
    // Holds for each entry the index of its parent's entry, or -1 for a root.
    std::vector<int> parentOf(entries_.size(), -1);
    for (size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      if (!e.json->contains("parent")) continue;
      At(e);
      std::string parent = Read<std::string>(*e.json, "parent");
      // Looked up by id alone and not through FindObject, so "rig/Hand" is no valid parent.
      auto it = byId_.find(parent);
      if (it == byId_.end()) Fail("no object with id " + Quoted(parent) + " in this file");
      parentOf[i] = static_cast<int>(it->second);
    }
    // Must come before any object is moved: objects linked in a ring would have no root, and Run's
    // cleanup, which frees from the roots, would miss them.
    CheckParentCycles(parentOf);
    std::vector<GameObject*> roots;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (parentOf[i] < 0)
        roots.push_back(entries_[i].go);
      else
        entries_[parentOf[i]].go->transform()->AppendDetachedChild(entries_[i].go->transform());
    }
    return roots;
  }

  // Follows every chain of parents once (each object is visited once), and reports the cycle whose
  // first member in file order comes first, from that member round to it again.
  void CheckParentCycles(const std::vector<int>& parentOf) {
    // kOnPath marks objects of the current walk, kDone those of earlier walks. Meeting a kDone
    // object means its chain has already been checked.
    enum : char { kUnseen, kOnPath, kDone };
    std::vector<char> mark(parentOf.size(), kUnseen);
    int first = -1;  // the earliest object in a cycle
    std::vector<int> path;
    for (size_t start = 0; start < parentOf.size(); ++start) {
      path.clear();
      int at = static_cast<int>(start);
      // Ends at a root (-1) or at an object already marked. With parents {1, 2, 1} the walk from 0
      // visits 0, 1, 2 and comes back to 1, so the cycle is 1 and 2; object 0 only leads into it
      // and is left out.
      for (; at >= 0 && mark[at] == kUnseen; at = parentOf[at]) {
        ++g_work.parentSteps;
        mark[at] = kOnPath;
        path.push_back(at);
      }
      if (at >= 0 && mark[at] == kOnPath) {
        // The path ran into itself: the cycle is its part from `at` on.
        for (auto it = std::find(path.begin(), path.end(), at); it != path.end(); ++it)
          if (first < 0 || *it < first) first = *it;
      }
      // Without this, a later walk that reaches these objects would take them for its own path and
      // report a cycle that is not there.
      for (int i : path) mark[i] = kDone;
    }
    if (first < 0) return;
    std::string chain = Quoted(entries_[first].id);
    int at = first;
    // `first` lies on the cycle, so the loop is sure to return to it. An object that is its own
    // parent gives "a" -> "a".
    do {
      at = parentOf[at];
      chain += " -> " + Quoted(entries_[at].id);
    } while (at != first);
    At(entries_[first], "", "parent");
    Fail("parents form a cycle: " + chain);
  }

  void ReadFields(const Entry& e) {
    for (const PendingComponent& p : e.components) {
      if (!p.fields) continue;
      At(e, "component " + p.type->name);
      for (const auto& [key, value] : p.fields->items()) {
        where_.field = key;
        const FieldInfo* field = p.type->FindField(key);
        if (!field) {
          // The names are gathered just for the message, so a mistyped field shows what the
          // component does accept.
          std::vector<std::string> names;
          for (const FieldInfo* f : p.type->AllFields()) names.push_back(f->name);
          Fail(names.empty() ? "unknown field (" + p.type->name + " has no fields)"
                             : "unknown field (fields of " + p.type->name + ": " + JoinQuoted(names) + ")");
        }
        // A DataError already names its place and goes on as it is; caught by the second handler,
        // it would get the place twice. Any other standard exception gets the file, object,
        // component and field added by Fail.
        try {
          field->read(p.component, value, *this);
        } catch (const DataError&) {
          throw;
        } catch (const std::exception& e) {
          Fail(e.what());
        }
      }
    }
  }

  DataWhere where_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, size_t> byId_;
  // Holds one object per entry; the objects inside a template's copy are not listed and go with
  // their root.
  std::vector<GameObject*> built_;
};

}  // namespace

const LoadWork& DataLoadWork() { return g_work; }

// `doc` has to stay alive until Run returns, because the entries point into it. The roots returned
// are detached and belong to the caller until the world adopts them.
std::vector<GameObject*> LoadObjectsFromText(const std::string& text, const std::string& fileName) {
  Json doc = Parse(text, fileName);
  return FileLoader(fileName).Run(doc);
}

namespace {
std::string ReadText(const std::filesystem::path& path, const std::string& shown) {
  // With an error code, a failing check gives false and no filesystem exception, so a missing
  // file, a directory and an unreadable path all end in the same DataError.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw DataError(shown + ": no such file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DataError(shown + ": cannot read the file");
  std::stringstream text;
  // An empty file gives empty text here, which Parse then refuses as invalid JSON.
  text << in.rdbuf();
  return text.str();
}
}  // namespace

Json ReadJsonFile(const std::filesystem::path& path, const std::string& shownName) {
  return Parse(ReadText(path, shownName), shownName);
}

std::vector<GameObject*> LoadObjectsFromFile(const std::filesystem::path& path, const std::string& fileName) {
  // The name is just for messages; without one, the path itself is shown, with forward slashes on
  // every platform.
  std::string shown = fileName.empty() ? path.generic_string() : fileName;
  return LoadObjectsFromText(ReadText(path, shown), shown);
}

}  // namespace engine
