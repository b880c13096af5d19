/*
 * Checks the path from JSON text to object trees and back: files load into detached roots with the
 * right values and references, bad input is refused with a message that names the spot, and
 * written objects read back as they were. DataTarget and DataProbe are components registered only
 * for these tests, and serve as field holders and as ends of references. Resources and World are
 * global state, so the DataTest fixture points Resources at the fixture folder before a test and
 * afterwards resets the World, deletes the roots gathered in built_ and restores the shipped asset
 * root. The last test runs without the fixture, on the shipped data.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/data_file.h"
#include "engine/data/loader.h"
#include "engine/data/resources.h"
#include "engine/data/scenes.h"
#include "engine/data/writer.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Counts live instances, so a failed load can be seen to leave nothing behind.
class DataTarget : public Component {
  VESKO_COMPONENT(DataTarget, Component)
 public:
  // Raised here and lowered in the destructor, so the difference between two readings of live
  // tells whether a load left instances behind.
  DataTarget() { ++live; }
  ~DataTarget() override { --live; }
  // Shared by the whole test process and not set back to zero between tests, so compare it with a
  // reading taken earlier rather than with 0.
  static inline int live = 0;
  int value = 0;
  // Refers to a component rather than an object, so that references between components can be
  // followed through copies of templates.
  Ref<DataTarget> peer;
};
// The strings are the names that files use for the type and its fields. Their order matters too:
// the "unknown field" case below expects the known fields listed as "value", "peer".
VESKO_REGISTER(DataTarget, "DataTarget", [](auto& t) { t.Field("value", &DataTarget::value).Field("peer", &DataTarget::peer); })

class DataProbe : public Component {
  // Holds one field for each kind of value the tests feed the loader: numbers, text, a vector,
  // colours, lists, and references to objects, components and templates.
  VESKO_COMPONENT(DataProbe, Component)
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  vec3 offset{0};
  // The broken cases below give tint as hex text and glow as a list of numbers, so both ways of
  // writing a colour are exercised.
  Color tint;
  Color glow;
  std::vector<int> steps;
  Ref<GameObject> target;
  Ref<DataTarget> marker;
  std::vector<Ref<GameObject>> targets;
  // Has the same type as target but is filled from {"template": path} instead of an id, and then
  // refers to the shared template itself, not to an object of the file.
  Ref<GameObject> prefab;
};
VESKO_REGISTER(DataProbe, "DataProbe", [](auto& t) {
  t.Field("count", &DataProbe::count)
      .Field("speed", &DataProbe::speed)
      .Field("flag", &DataProbe::flag)
      .Field("label", &DataProbe::label)
      .Field("offset", &DataProbe::offset)
      .Field("tint", &DataProbe::tint)
      .Field("glow", &DataProbe::glow)
      .Field("steps", &DataProbe::steps)
      .Field("target", &DataProbe::target)
      .Field("marker", &DataProbe::marker)
      .Field("targets", &DataProbe::targets)
      .Field("prefab", &DataProbe::prefab);
})

const fs::path kFixtures = fs::path(VESKO_TEST_DIR) / "engine" / "fixtures" / "data";

// Compares with an absolute tolerance, because rotations and products of floats carry rounding
// errors that an exact comparison would report.
void ExpectNear(const vec3& got, const vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

// Keeps the order of the input, so comparing the result checks the order of the roots as well as
// their names.
std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
  std::vector<std::string> out;
  for (GameObject* go : objects) out.push_back(go->name);
  return out;
}

std::vector<std::string> ChildNames(const Transform* t) {
  std::vector<std::string> out;
  for (const Transform* c : t->children()) out.push_back(c->gameObject()->name);
  return out;
}

// Returns the first object with that name, or null when there is none. The pointer is borrowed
// from the World and goes stale when a later scene load destroys the object.
GameObject* FindInWorld(const std::string& name) {
  for (const auto& o : World::Get().Objects())
    if (o->name == name) return o.get();
  return nullptr;
}

// Creates the folders first, since opening a stream does not. Truncation lets a test replace a
// file it wrote earlier, and the temporary stream closes at the end of its statement, so the text
// can be read back as soon as this returns.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override { Resources::SetAssetRoot(kFixtures); }
  // Roots built by the loader are detached, so resetting the World is not relied on to free them
  // and they are deleted one by one. The asset root goes back because it outlives the test; a
  // later test without this fixture would otherwise read the fixtures.
  void TearDown() override {
    World::Get().Reset();
    for (GameObject* root : built_) World::DeleteDetached(root);
    Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  }

  // Loads a file and hands its roots to TearDown for deletion. If the load throws, nothing is
  // added to built_.
  std::vector<GameObject*> Load(const fs::path& file) {
    std::vector<GameObject*> roots = LoadObjectsFromFile(file, Resources::DisplayName(file));
    built_.insert(built_.end(), roots.begin(), roots.end());
    return roots;
  }

  // Holds roots only, each of them once. A test must not delete an object it has put here, or
  // TearDown would delete it a second time.
  std::vector<GameObject*> built_;
};

TEST_F(DataTest, GoodSceneBuildsEveryValueAndReference) {
  std::vector<GameObject*> roots = Load(kFixtures / "scenes" / "0.json");
  ASSERT_EQ(Names(roots), (std::vector<std::string>{"World", "Spare"}));

  GameObject* world = roots[0];
  // Objects that come straight from a file are templates, even when their own active flag is on.
  // Live copies appear only when a scene is loaded through the World.
  EXPECT_TRUE(world->IsTemplate());
  EXPECT_TRUE(world->IsActivated());
  EXPECT_EQ(world->tag, "Pickup");
  EXPECT_EQ(world->layer, 3);
  ExpectNear(world->transform()->localPosition(), {1, 2, 3});
  // Rotates the forward axis instead of comparing quaternions, since q and -q are the same
  // rotation. A quarter turn about y takes (0, 0, 1) to (1, 0, 0).
  ExpectNear(world->transform()->localRotation() * vec3(0, 0, 1), {1, 0, 0});
  ExpectNear(world->transform()->localScale(), {2, 2, 2});
  // "a" comes before its parent in the file and stays first; the copy is named by its id.
  ASSERT_EQ(ChildNames(world->transform()), (std::vector<std::string>{"a", "b", "track"}));
  // The names and their order were asserted just above, so indexes 0 to 2 exist here and refer to
  // the expected objects.
  GameObject* a = world->transform()->GetChild(0)->gameObject();
  GameObject* b = world->transform()->GetChild(1)->gameObject();
  GameObject* track = world->transform()->GetChild(2)->gameObject();
  ExpectNear(track->transform()->localPosition(), {0, 0, 40});
  ASSERT_EQ(ChildNames(track->transform()), (std::vector<std::string>{"Lane"}));
  ExpectNear(track->transform()->GetChild(0)->localPosition(), {2, 0, 0});

  // A slash steps down one child, so this walks from track to Lane and on to Gate. The following
  // asserts stop the test before a null result could be dereferenced.
  Transform* gate = track->transform()->Find("Lane/Gate");
  ASSERT_NE(gate, nullptr);
  Transform* light = gate->Find("Light");
  ASSERT_NE(light, nullptr);
  auto* gateTarget = gate->gameObject()->Find<DataTarget>();
  auto* lightTarget = light->gameObject()->Find<DataTarget>();
  ASSERT_TRUE(gateTarget && lightTarget);
  EXPECT_EQ(gateTarget->value, 7);
  EXPECT_EQ(lightTarget->value, 8);
  // Copies of copies point into themselves, never back at their templates.
  EXPECT_EQ(gateTarget->peer.TryGet(), lightTarget);
  EXPECT_EQ(lightTarget->peer.TryGet(), gateTarget);
  // This reference starts in the outer copy and ends inside a copy nested in it, so it must be
  // redirected across both levels.
  EXPECT_EQ(track->Find<DataTarget>()->peer.TryGet(), gateTarget);

  Transform* holder = b->transform()->Find("Holder");
  ASSERT_NE(holder, nullptr);
  auto* probe = holder->gameObject()->Find<DataProbe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->enabled());
  EXPECT_EQ(probe->count, 3);
  EXPECT_FLOAT_EQ(probe->speed, 2.5f);
  EXPECT_TRUE(probe->flag);
  EXPECT_EQ(probe->label, "hello");
  ExpectNear(probe->offset, {0.5f, -1, 4});
  // One byte per channel divided by 255 gives 128 / 255, about 0.502, which differs from a plain
  // 0.5.
  EXPECT_EQ(probe->tint, Color(1, 128 / 255.0f, 0, 1));
  EXPECT_EQ(probe->glow, Color(0.5f, 0.25f, 1, 1));
  EXPECT_EQ(probe->steps, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(probe->target.TryGet(), a);
  // The field is typed as a component, so the reference ends at the DataTarget on the named
  // object, whereas target ends at the object itself.
  EXPECT_EQ(probe->marker.TryGet(), gateTarget);
  ASSERT_EQ(probe->targets.size(), 3u);
  EXPECT_EQ(probe->targets[0].TryGet(), a);
  EXPECT_EQ(probe->targets[1].TryGet(), b);
  EXPECT_EQ(probe->targets[2].TryGet(), light->gameObject());
  // Load returns the one cached template, so the field must hold this very pointer, while the Gate
  // in the tree must be a different object, a copy of it.
  GameObject* gateTemplate = Resources::Load("Prefabs/Gate");
  ASSERT_NE(gateTemplate, nullptr);
  EXPECT_EQ(probe->prefab.TryGet(), gateTemplate);
  EXPECT_NE(gateTemplate, gate->gameObject());

  GameObject* spare = roots[1];
  // The object's active flag and the component's enabled flag are separate, and both are checked
  // as off here.
  EXPECT_FALSE(spare->IsActivated());
  auto* spareTarget = spare->Find<DataTarget>();
  ASSERT_NE(spareTarget, nullptr);
  EXPECT_FALSE(spareTarget->enabled());
  EXPECT_EQ(spareTarget->value, 9);
  // The reference runs from the second root into the first, so ids are resolved over the whole
  // file and not within one root.
  EXPECT_EQ(spareTarget->peer.TryGet(), gateTarget);
}

// One bad input and what its error message must say.
struct Broken {
  const char* what;
  // The complete text of a file, in most cases put together by the helpers below.
  std::string text;
  // Substrings that must all occur in the message, in any order. A case may list just the
  // stretches it cares about.
  std::vector<std::string> parts;
};

// An object with a live DataTarget comes first, so a failure after it must free it.
std::string Objects(const std::string& list) {
  // The list must hold at least one object, because a comma already stands before it. Its first
  // object is number 1 in messages, after "built" at 0, which is why an object without an id is
  // reported as objects[1].
  return R"({"objects": [{"id": "built", "components": [{"type": "DataTarget"}]}, )" + list + "]}";
}
// Takes the text of a JSON object with DataProbe fields. Object "a" is a valid target without
// children or components, so "a" resolves, "a/Child" finds nothing, and a marker set to "a" fails
// for lack of a DataTarget.
std::string Probe(const std::string& fields) {
  return Objects(R"({"id": "a"}, {"id": "p", "components": [{"type": "DataProbe", "fields": )" + fields + "}]}");
}

// Does the same for any component type, which the cases use for the engine's own components. In
// the code after this point, the plain name Component finds this function first, so declare
// further component classes above it.
std::string Component(const std::string& type, const std::string& fields) {
  return Objects(R"({"id": "c", "components": [{"type": ")" + type + R"(", "fields": )" + fields + "}]}");
}
// `depth` lists, one inside the other, around 0.
std::string Nested(int depth) { return std::string(depth, '[') + "0" + std::string(depth, ']'); }

// Runs each bad text through the loader and checks the form of the message, the parts it must
// contain, and that no DataTarget survives. Messages go from the outside in: file, object with its
// name and id, component, field, problem.
TEST_F(DataTest, BrokenFilesNameTheFileObjectAndField) {
  // Some cases sit on purpose beside a limit. A tag 60 lists deep is 63 levels with the object,
  // list and object around it, so it passes the limit of 64 and reaches the type check, while 65
  // lists exceed the limit by themselves. Image type 2 lies between the valid values 1 and 3, so a
  // check of lowest and highest value alone would let it through.
  const std::vector<Broken> cases = {
      {"not JSON", R"({"objects": [)", {"not valid JSON"}},
      {"key twice", R"({"objects": [{"id": "a", "layer": 1, "layer": 2}]})", {"key \"layer\" appears twice"}},
      {"unknown top-level key", R"({"objects": [], "object": []})", {"field \"object\": unknown key"}},
      {"no objects", "{}", {"no \"objects\" list"}},
      {"objects not a list", R"({"objects": {}})", {"field \"objects\": expected a list of objects"}},
      {"missing id", Objects(R"({"name": "Nameless"})"), {"objects[1], field \"id\": missing"}},
      {"id with a slash", Objects(R"({"id": "a/b"})"), {"objects[1], field \"id\"", "'/'"}},
      {"duplicate id", Objects(R"({"id": "built", "name": "Again"})"),
       {"object \"Again\" (id \"built\"), field \"id\"", "already used by object \"built\""}},
      {"unknown object key", Objects(R"({"id": "a", "colour": 1})"),
       {"object \"a\" (id \"a\"), field \"colour\": unknown key"}},
      {"short position", Objects(R"({"id": "a", "position": [1, 2]})"),
       {"object \"a\" (id \"a\"), field \"position\": expected [x, y, z], got a list of 2"}},
      {"text in a rotation", Objects(R"({"id": "a", "rotation": [0, "90", 0]})"),
       {"field \"rotation\": expected [x, y, z]"}},
      {"number as active", Objects(R"({"id": "a", "active": 1})"), {"field \"active\": expected bool, got number 1"}},
      {"layer out of range", Objects(R"({"id": "a", "layer": 32})"), {"field \"layer\"", "outside 0..31"}},
      {"unknown component type", Objects(R"({"id": "a", "components": [{"type": "Nope"}]})"),
       {"object \"a\" (id \"a\"), components[0], field \"type\": unknown component type \"Nope\""}},
      {"component without type", Objects(R"({"id": "a", "components": [{"enabled": true}]})"),
       {"components[0], field \"type\": missing"}},
      {"transform as a component", Objects(R"({"id": "a", "components": [{"type": "Transform"}]})"),
       {"field \"type\": every object has a Transform"}},
      {"unknown component key", Objects(R"({"id": "a", "components": [{"type": "DataTarget", "enable": false}]})"),
       {"component DataTarget, field \"enable\": unknown key"}},
      {"fields not an object", Objects(R"({"id": "a", "components": [{"type": "DataTarget", "fields": [1]}]})"),
       {"component DataTarget, field \"fields\": expected an object"}},
      {"unknown field", Objects(R"({"id": "a", "components": [{"type": "DataTarget", "fields": {"valu": 1}}]})"),
       {"object \"a\" (id \"a\"), component DataTarget, field \"valu\": unknown field", "\"value\", \"peer\""}},
      {"fraction in an integer", Probe(R"({"count": 1.5})"),
       {"object \"p\" (id \"p\"), component DataProbe, field \"count\": expected integer, got number 1.5"}},
      {"number as text", Probe(R"({"label": 3})"), {"field \"label\": expected text, got number 3"}},
      {"text in a list of integers", Probe(R"({"steps": [1, "two"]})"),
       {"field \"steps\": expected integer, got text \"two\""}},
      {"bad hex colour", Probe(R"({"tint": "#ff80zz"})"), {"field \"tint\": expected [r, g, b, a]"}},
      {"colour of two numbers", Probe(R"({"glow": [1, 0]})"), {"field \"glow\": expected [r, g, b, a]"}},
      {"reference to nothing", Probe(R"({"target": "ghost"})"),
       {"component DataProbe, field \"target\": no object with id \"ghost\" in this file"}},
      {"path to nothing", Probe(R"({"targets": ["a", "a/Child"]})"),
       {"field \"targets\": object \"a\" has nothing at \"Child\""}},
      {"reference without the component", Probe(R"({"marker": "a"})"),
       {"field \"marker\": object \"a\" has no DataTarget component"}},
      {"number as reference", Probe(R"({"target": 5})"), {"field \"target\": expected object reference", "number 5"}},
      {"unknown parent", Objects(R"({"id": "a", "parent": "ghost"})"),
       {"object \"a\" (id \"a\"), field \"parent\": no object with id \"ghost\" in this file"}},
      {"parent cycle", Objects(R"({"id": "a", "parent": "b"}, {"id": "b", "parent": "a"})"),
       {"object \"a\" (id \"a\"), field \"parent\"", "cycle: \"a\" -> \"b\" -> \"a\""}},
      {"own parent", Objects(R"({"id": "a", "parent": "a"})"), {"field \"parent\"", "cycle: \"a\" -> \"a\""}},
      {"copy with components", Objects(R"({"id": "g", "template": "Prefabs/Gate", "components": []})"),
       {"object \"g\" (id \"g\"), field \"components\"", "no components of its own"}},
      {"missing template", Objects(R"({"id": "g", "template": "Prefabs/Missing"})"),
       {"object \"g\" (id \"g\"), field \"template\"", "data/Resources/Prefabs/Missing.json: no such template file"}},
      {"template outside the assets", Objects(R"({"id": "g", "template": "../scenes/0"})"),
       {"field \"template\"", "\"../scenes/0\" leaves the Resources folder"}},
      {"broken template in a field", Probe(R"({"prefab": {"template": "Broken/BadField"}})"),
       {"object \"p\" (id \"p\"), component DataProbe, field \"prefab\"",
        "data/Resources/Broken/BadField.json: object \"bad\" (id \"bad\"), component DataTarget, field \"value\": "
        "expected integer"}},
      {"template with two roots", Objects(R"({"id": "g", "template": "Broken/TwoRoots"})"),
       {"TwoRoots.json: a template file holds exactly one root object, found 2"}},
      {"templates in a cycle", Objects(R"({"id": "g", "template": "Loop/A"})"),
       {"field \"template\"", "cycle: \"Loop/A\" -> \"Loop/B\" -> \"Loop/A\""}},
      {"a tag 100000 lists deep", Objects(R"({"id": "a", "tag": )" + Nested(100000) + "}"),
       {"nested deeper than 64 levels"}},
      {"a tag 65 lists deep", Objects(R"({"id": "a", "tag": )" + Nested(65) + "}"), {"nested deeper than 64 levels"}},
      {"a tag 60 lists deep", Objects(R"({"id": "a", "tag": )" + Nested(60) + "}"),
       {"field \"tag\": expected text, got a list of 1: [[[["}},
      {"a long text as a number", Probe(R"({"count": ")" + std::string(100000, 'x') + "\"}"),
       {"field \"count\": expected integer, got text \"xxxx", "..."}},
      {"a line break in a type name", Objects(R"({"id": "a", "components": [{"type": "Rect\nTransform"}]})"),
       {"unknown component type \"Rect\\nTransform\""}},
      {"an id of 10000 characters", Objects(R"({"id": "a", "parent": ")" + std::string(10000, 'q') + "\"}"),
       {"no object with id \"qqqq", "...\" in this file"}},
      {"an image type of 2", Component("Image", R"({"type": 2})"),
       {"component Image, field \"type\": the number 2 is not a value of this field (0, 1, 3)"}},
      {"an image type of -1", Component("Image", R"({"type": -1})"), {"field \"type\": the number -1 is not a value"}},
      {"a fill method of 99", Component("Image", R"({"fillMethod": 99})"),
       {"field \"fillMethod\": the number 99 is not a value of this field (0, 1, 4)"}},
      {"a text anchor of 9", Component("Text", R"({"alignment": 9})"), {"field \"alignment\": the number 9"}},
      {"a camera background of 2", Component("Camera", R"({"background": 2})"), {"field \"background\": the number 2"}},
      {"a negative box", Component("BoxCollider", R"({"size": [1, -0.5, 1]})"),
       {"component BoxCollider, field \"size\": a size may not be negative"}},
      {"a negative radius", Component("SphereCollider", R"({"radius": -1})"), {"field \"radius\": a size may not"}},
      {"a negative capsule", Component("CapsuleCollider", R"({"height": -2})"), {"field \"height\": a size may not"}},
      {"a negative walkable area", Component("NavMeshWalkable", R"({"size": [-4, 1, 4]})"),
       {"component NavMeshWalkable, field \"size\": a size may not be negative"}},
  };
  // Read before the first case, so that the same baseline serves them all.
  const int live = DataTarget::live;
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message;
    try {
      // Reached past the load only when a bad file was accepted. The roots are then kept for
      // TearDown, and ADD_FAILURE, unlike FAIL, lets the remaining cases run.
      for (GameObject* root : LoadObjectsFromText(c.text, "broken.json")) built_.push_back(root);
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      message = e.what();
    }
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // An empty message, left when nothing was thrown, fails here as well.
    EXPECT_EQ(message.rfind("broken.json: ", 0), 0u) << message;
    // A message stays on one line even when it quotes input with a line break: the type name
    // "Rect\nTransform" must appear with the break written as a backslash and an n.
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    // Inputs of 10000 and 100000 characters would go far past this bound if they were quoted
    // whole.
    EXPECT_LT(message.size(), 600u) << "a quoted value is cut short";
    for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    // Templates loaded on the way to an error may stay cached with DataTargets of their own. They
    // must be released before counting, or they would look like leftovers of the failed load.
    Resources::Clear();
    EXPECT_EQ(DataTarget::live, live);
  }
}

TEST_F(DataTest, MissingTemplateIsAWarningAndNull) {
  // Capturing starts before the load. A template that does not exist counts as a warning, while
  // one that exists but is broken, as in the next test, counts as an error.
  LogCapture log;
  EXPECT_EQ(Resources::Load("Prefabs/Missing"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Warning, "\"Prefabs/Missing\""), 1);
  EXPECT_EQ(log.Count(LogLevel::Error, ""), 0);
}

TEST_F(DataTest, BrokenTemplateIsAnErrorAndNull) {
  LogCapture log;
  EXPECT_EQ(Resources::Load("Broken/BadField"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error, "data/Resources/Broken/BadField.json: object \"bad\""), 1);
  // The same path has just failed through Load, so this also shows that a failure is not cached as
  // a usable result.
  EXPECT_THROW(Resources::LoadOrThrow("Broken/BadField"), DataError);
}

TEST_F(DataTest, PathsOutsideTheResourcesFolderAreRefused) {
  // The second path cancels "Prefabs" with its first ".." and climbs out with the other. Both
  // relative paths lead to the scene fixture, which does exist, so the refusal cannot be put down
  // to a missing file.
  for (const std::string path : {"../scenes/0", "Prefabs/../../scenes/0", "/etc/hostname", ""}) {
    SCOPED_TRACE(path);
    LogCapture log;
    EXPECT_EQ(Resources::Load(path), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "template path \"" + path + "\""), 1);
    EXPECT_THROW(Resources::LoadOrThrow(path), DataError);
  }
}

TEST_F(DataTest, CachesEachTemplateUntilCleared) {
  // mkdtemp overwrites the X characters with the name it picked, so this has to be a writable
  // array and not a pointer to a literal.
  char pattern[] = "/tmp/vesko-data-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path file = dir / "Resources" / "T.json";
  WriteFile(file, R"({"objects": [{"id": "t", "name": "First"}]})");
  Resources::SetAssetRoot(dir);

  GameObject* first = Resources::Load("T");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "First");
  EXPECT_TRUE(first->IsTemplate());
  // A template's own flag may be on, yet it does not count as active, because it is not a running
  // object.
  EXPECT_FALSE(first->IsActive());
  // The file now differs from what is cached. Getting the same pointer with the old name proves
  // that it was not read again.
  WriteFile(file, R"({"objects": [{"id": "t", "name": "Second"}]})");
  EXPECT_EQ(Resources::Load("T"), first);
  // "./T" and "T" must come down to one cache key, or the second spelling would load a second
  // template.
  EXPECT_EQ(Resources::LoadOrThrow("./T"), first);
  EXPECT_EQ(first->name, "First");

  // Clearing releases the cached template, so first must not be used from here on; the next Load
  // reads the rewritten file.
  Resources::Clear();
  GameObject* again = Resources::Load("T");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->name, "Second");
  Resources::Clear();
  fs::remove_all(dir);
}

TEST_F(DataTest, ScenesLoadAsFreshCopiesWithReferencesIntoEachCopy) {
  InstallScenes();
  ASSERT_EQ(World::Get().SceneCount(), 3);
  // Fetched before any scene is loaded and compared in both rounds: a template reference must keep
  // pointing at the shared template while the scene around it is copied afresh.
  GameObject* gateTemplate = Resources::Load("Prefabs/Gate");

  // Lives outside the loop so that the first copy can be asked about after the second load has
  // replaced it. A raw pointer could not tell that the object is gone.
  Ref<GameObject> firstHolder;
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    World::Get().LoadSceneNow(0);
    GameObject* holder = FindInWorld("Holder");
    GameObject* spare = FindInWorld("Spare");
    ASSERT_TRUE(holder && spare);
    EXPECT_FALSE(holder->IsTemplate());
    EXPECT_TRUE(holder->IsActive());
    EXPECT_FALSE(spare->IsActive());
    auto* probe = holder->Find<DataProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->count, 3);
    ASSERT_NE(probe->target.TryGet(), nullptr);
    // The target is a child of World, so its parent must be the World object of the copy now
    // loaded, not that of the template or of the previous copy.
    EXPECT_EQ(probe->target->transform()->parent()->gameObject(), FindInWorld("World"));
    // A reference between two roots of the scene lands in this copy too.
    ASSERT_NE(probe->marker.TryGet(), nullptr);
    EXPECT_FALSE(probe->marker->gameObject()->IsTemplate());
    EXPECT_EQ(spare->Find<DataTarget>()->peer.TryGet(), probe->marker.TryGet());
    EXPECT_EQ(probe->prefab.TryGet(), gateTemplate);
    if (load == 0) firstHolder = holder;
  }
  EXPECT_FALSE(firstHolder.Alive());
}

TEST_F(DataTest, SceneWithABrokenTemplateFailsNamingSceneObjectAndField) {
  InstallScenes();
  // Puts a working scene in place first, so that there is something to lose when the later loads
  // fail. InstallScenes itself does not fail on the two broken scenes; the error comes when one is
  // loaded.
  World::Get().LoadSceneNow(0);
  // Scene 1 names a bad template in a component field, scene 2 in an object. Both messages must
  // give the place in the scene as well as the template file behind it, since either may be the
  // one to correct.
  const std::vector<std::pair<int, std::vector<std::string>>> cases = {
      {1,
       {"data/scenes/1.json: object \"Spawner\" (id \"spawner\"), component DataProbe, field \"prefab\"",
        "template \"Prefabs/Missing\"", "data/Resources/Prefabs/Missing.json: no such template file"}},
      {2,
       {"data/scenes/2.json: object \"Level\" (id \"level\"), field \"template\"",
        "data/Resources/Broken/BadField.json: object \"bad\" (id \"bad\"), component DataTarget, field \"value\""}},
  };
  for (const auto& [scene, parts] : cases) {
    SCOPED_TRACE(scene);
    std::string message;
    try {
      World::Get().LoadSceneNow(scene);
      ADD_FAILURE() << "loaded";
    } catch (const DataError& e) {
      message = e.what();
    }
    for (const std::string& part : parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    // A failed load must leave the running scene as it was: still number 0, with its objects in
    // the World.
    EXPECT_EQ(World::Get().ActiveSceneIndex(), 0);
    EXPECT_NE(FindInWorld("Holder"), nullptr);
  }
}

TEST_F(DataTest, ASceneWithNoObjectsIsBadData) {
  char pattern[] = "/tmp/vesko-data-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  // An empty list is well formed JSON of the right type, so it is the rule for scenes that refuses
  // it, not the parser.
  WriteFile(root / "scenes" / "0.json", R"({"objects": []})");
  Resources::SetAssetRoot(root);
  InstallScenes();
  std::string message;
  try {
    World::Get().LoadSceneNow(0);
    ADD_FAILURE() << "loaded";
  } catch (const DataError& e) {
    message = e.what();
  }
  // Compared whole. The folder name is random, so the expected prefix is built with the same
  // DisplayName call.
  EXPECT_EQ(message, Resources::DisplayName(root / "scenes" / "0.json") +
                         ": a scene holds at least one object, found none");
  fs::remove_all(root);
}

// Counted, not timed: the work of a load grows with the file, not with its square. One chain of
// parents (each object the child of the one before) and many objects with keys, at two sizes.
TEST_F(DataTest, LoadingWorkGrowsLinearlyWithTheFile) {
  // Builds n objects in a single line of descent. For n = 3 that is o0, o1 under o0, and o2 under
  // o1, which is the worst case for code that walks up to the root from every object.
  auto chain = [](int n) {
    std::string list = R"({"id": "o0"})";
    for (int i = 1; i < n; ++i)
      list += R"(, {"id": "o)" + std::to_string(i) + R"(", "parent": "o)" + std::to_string(i - 1) + R"(", "layer": 1})";
    return R"({"objects": [)" + list + "]}";
  };
  // Returns the work of one load as the difference of two counter readings, because the counters
  // run on from load to load.
  auto work = [&](int n) {
    const std::string text = chain(n);
    // Kept by value, so that the counting done by the load cannot change the earlier reading.
    const LoadWork before = DataLoadWork();
    for (GameObject* root : LoadObjectsFromText(text, "chain.json")) World::DeleteDetached(root);
    const LoadWork& after = DataLoadWork();
    // Converted to double so that the ratios below keep their fractions; integer division would
    // turn 4.9 into 4.
    return std::pair<double, double>(static_cast<double>(after.parentSteps - before.parentSteps),
                                     static_cast<double>(after.keyChecks - before.keyChecks));
  };
  const auto [smallParents, smallKeys] = work(1000);
  const auto [largeParents, largeKeys] = work(4000);
  // Guards the ratios: a counter that was not being raised would leave a small or zero divisor and
  // make them meaningless.
  EXPECT_GE(smallParents, 1000);
  EXPECT_GE(smallKeys, 1000);
  // Four times the objects should cost about four times the work, with a little room for fixed
  // costs. Walking to the root from every object would take 499500 and then 7998000 steps, a ratio
  // of about 16.
  EXPECT_LE(largeParents / smallParents, 4.2) << "parent visits: " << smallParents << " then " << largeParents;
  EXPECT_LE(largeKeys / smallKeys, 4.2) << "key checks: " << smallKeys << " then " << largeKeys;
}

// The shipped data: every scene file and every template loads cleanly.
// What the writer writes, the loader reads back as it was: names, flags, transforms, fields that differ
// from a new component's, and references into the written objects (two objects of one name get two ids).
TEST_F(DataTest, WrittenObjectsLoadBackAsTheyWere) {
  GameObject* root = GameObject::Create("Root");
  root->tag = "Player";
  GameObject* a = GameObject::Create("Twin");
  a->transform()->SetParent(root->transform(), false);
  a->transform()->SetLocalPosition(vec3(1, 2, 3));
  a->transform()->SetLocalRotation(math::Euler(vec3(10, 20, 30)));
  a->layer = 9;
  GameObject* b = GameObject::Create("Twin");
  b->transform()->SetParent(a->transform(), false);
  b->Activate(false);
  auto* target = b->Add<DataTarget>();
  target->value = 7;
  auto* probe = a->Add<DataProbe>();
  probe->label = "text";
  probe->tint = Color(0.5f, 0.25f, 1, 1);
  probe->steps = {3, 1};
  // The references run upward to the root, down to a component on a child, across a list and, for
  // peer, back to the component itself, so no one order of building the objects would satisfy them
  // all.
  probe->target = root;
  probe->marker = target;
  // The child stands before its parent here, so the list must come back in the written order and
  // not in tree order.
  probe->targets = {Ref<GameObject>(b), Ref<GameObject>(a)};
  probe->SetEnabled(false);
  target->peer = target;

  const std::string text = WriteObjectsText(root, "// written\n");
  std::vector<GameObject*> back = LoadObjectsFromText(text, "written.json");
  built_.insert(built_.end(), back.begin(), back.end());
  ASSERT_EQ(back.size(), 1u);
  GameObject* r = back[0];
  EXPECT_EQ(r->name, "Root");
  EXPECT_EQ(r->tag, "Player");
  GameObject* a2 = r->transform()->GetChild(0)->gameObject();
  GameObject* b2 = a2->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(a2->name, "Twin");
  EXPECT_EQ(b2->name, "Twin");
  EXPECT_EQ(a2->layer, 9);
  EXPECT_FALSE(b2->IsActivated());
  ExpectNear(a2->transform()->localPosition(), vec3(1, 2, 3));
  // The absolute value accepts q and -q, which are the same rotation. The dot product is the
  // cosine of half the angle between the two, so this bound allows a difference of roughly 0.16
  // degrees.
  EXPECT_GT(std::fabs(glm::dot(a2->transform()->localRotation(), math::Euler(vec3(10, 20, 30)))), 1 - 1e-6f);
  auto* p2 = a2->Find<DataProbe>();
  ASSERT_TRUE(p2);
  EXPECT_FALSE(p2->enabled());
  EXPECT_EQ(p2->label, "text");
  EXPECT_EQ(p2->tint, Color(0.5f, 0.25f, 1, 1));
  EXPECT_EQ(p2->steps, (std::vector<int>{3, 1}));
  // The expected ends are objects of the loaded tree. A reference still pointing at the original
  // root, which has the same name, would fail.
  EXPECT_EQ(p2->target.TryGet(), r);
  EXPECT_EQ(p2->marker.TryGet(), b2->Find<DataTarget>());
  ASSERT_EQ(p2->targets.size(), 2u);
  EXPECT_EQ(p2->targets[0].TryGet(), b2);
  EXPECT_EQ(p2->targets[1].TryGet(), a2);
  EXPECT_EQ(b2->Find<DataTarget>()->value, 7);
  EXPECT_EQ(b2->Find<DataTarget>()->peer.TryGet(), b2->Find<DataTarget>());
  // Fields left at their defaults are not written.
  EXPECT_EQ(text.find("\"speed\""), std::string::npos);
}

TEST_F(DataTest, TheWriterRefusesWhatItCannotName) {
  GameObject* root = GameObject::Create("Root");
  GameObject* outside = GameObject::Create("Outside");
  // Outside is not below root, so the written text would hold no id for this reference to use. The
  // writer must throw rather than drop the reference.
  root->Add<DataProbe>()->target = outside;
  try {
    WriteObjects(root);
    FAIL() << "a reference outside the written objects was written";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("refers to an object of 'Outside', outside the written objects"),
              std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("field \"target\""), std::string::npos) << e.what();
  }
}

TEST(DataAssetsTest, EveryRealSceneAndTemplateLoads) {
  Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  const fs::path root = Resources::AssetRoot();
  // Counts scene files from 0 up to the first missing number. With 0, 1, 2 and 4 present it stops
  // at 3, and file 4 is then reported below.
  int consecutive = 0;
  while (fs::is_regular_file(SceneFile(consecutive))) ++consecutive;
  EXPECT_GE(consecutive, 3) << "the build has the game scene and the two further scenes";

  if (fs::is_directory(root / "scenes")) {
    for (const auto& entry : fs::directory_iterator(root / "scenes")) {
      if (entry.path().extension() != ".json") continue;
      SCOPED_TRACE(entry.path().string());
      // The build counts scenes from 0.json up to the first gap; a file past it would never load.
      const std::string stem = entry.path().stem().string();
      // The digits test comes first because std::stoi throws on a name such as "title"; the &&
      // below keeps it from being called for such a name.
      bool numbered = !stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos;
      EXPECT_TRUE(numbered && std::stoi(stem) < consecutive) << "not a scene of the build";
      try {
        // The roots are freed at once, as there is no fixture here to collect them.
        for (GameObject* r : LoadObjectsFromFile(entry.path(), Resources::DisplayName(entry.path())))
          World::DeleteDetached(r);
      } catch (const DataError& e) {
        // Records the failure and goes on, so that one run reports every broken file and not just
        // the first.
        ADD_FAILURE() << e.what();
      }
    }
  }
  if (fs::is_directory(root / "Resources")) {
    for (const auto& entry : fs::recursive_directory_iterator(root / "Resources")) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      // Turns a file into the path that Resources expects: Resources/Prefabs/Gate.json becomes
      // "Prefabs/Gate", relative and without its extension.
      fs::path rel = entry.path().lexically_relative(root / "Resources").replace_extension();
      // Animator controllers and materials have loaders (and tests) of their own.
      const std::string top = rel.begin()->string();
      if (top == "Animators" || top == "Materials") continue;
      try {
        // Load would only log the problem and return null; this variant throws, so the test can
        // show the reason.
        Resources::LoadOrThrow(rel.generic_string());
      } catch (const DataError& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
  // Releases the templates cached by the loop, since this test has no TearDown to do it.
  Resources::Clear();
}

}  // namespace
}  // namespace engine
