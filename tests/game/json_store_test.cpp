// The JSON file store, the observed list and the scene singleton.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/ports.h"
#include "game/foundation/json_service.h"
#include "game/foundation/observed_list.h"
#include "game/foundation/singleton.h"

namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

// A small record for the store to write and read. The defaulted comparison covers both fields, so
// one check against Note{} tells whether a read fell back to the default.
struct Note {
  std::string text;
  int stars = 0;
  bool operator==(const Note&) const = default;
};
// Generates the JSON conversions for Note. It stands in the same namespace as the type, where the
// library's lookup finds them.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Note, text, stars)

class JsonStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folders.
    // Anything left under the same name is removed first, as several tests count files.
    root = fs::temp_directory_path() / ("vesko-json-store-" + std::to_string(getpid()));
    fs::remove_all(root);
    // The data folder lies one level below the root, so a key such as "../x" would write into the
    // root, where Files() still sees it.
    data = root / "data";
    fs::create_directories(data);
    engine::Platform::SetDataFolder(data);
  }
  void TearDown() override {
    // The platform lets go of the folder before it is deleted, so later tests do not inherit a
    // path that is gone.
    engine::Platform::SetDataFolder({});
    fs::remove_all(root);
  }
  // Every file under the temporary root, the data folder's neighbours included.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) out.push_back(e.path());
    return out;
  }
  fs::path root, data;
  engine::LogCapture log;
};

TEST_F(JsonStoreTest, SavedValuesReadBackFromOneFilePerKey) {
  JSONService::Save(Note{"hello", 3}, "first_note");
  JSONService::Save(std::vector<int>{1, 2, 3}, "numbers-1");
  EXPECT_TRUE(fs::exists(data / "first_note.json"));
  EXPECT_EQ(JSONService::Get<Note>("first_note"), (Note{"hello", 3}));
  EXPECT_EQ(JSONService::Get<std::vector<int>>("numbers-1"), (std::vector<int>{1, 2, 3}));
  JSONService::Save(Note{"again", 1}, "first_note");
  EXPECT_EQ(JSONService::Get<Note>("first_note"), (Note{"again", 1})) << "a later save replaces the file";
  // Two keys were saved, one of them twice, so exactly two files may exist.
  EXPECT_EQ(Files().size(), 2u) << "no temporary file left behind";

  log.Clear();
  // A key without a file reads as a default value, and the log names the full path once.
  EXPECT_EQ(JSONService::Get<Note>("never_saved"), Note{});
  EXPECT_EQ(log.Count("File does not exist in " + (data / "never_saved.json").string()), 1);
  JSONService::Save(Note{"a private note", 5}, "secret");
  JSONService::Get<Note>("secret");
  for (const auto& line : log.Lines())
    EXPECT_EQ(line.text.find("private"), std::string::npos) << "content is never logged: " << line.text;
  EXPECT_GE(log.Count("Saved with key: secret in " + (data / "secret.json").string()), 1);
}

TEST_F(JsonStoreTest, KeysThatCouldLeaveTheFolderAreRefusedAndNothingIsWritten) {
  // Separators of both kinds, dots, a space, the empty key and one of 65 characters: each breaks
  // the rule for keys in its own way.
  const std::string keys[] = {"../x", "/abs", "a/b", "", std::string(65, 'k'), "a\\b", "dot.json", "..", "sp ace"};
  for (const std::string& key : keys) {
    log.Clear();
    JSONService::Save(Note{"x", 1}, key);
    EXPECT_EQ(JSONService::Get<Note>(key), Note{}) << key;
    // Two warnings per key, one from Save and one from Get. They give only the key's length, so
    // "../x" is reported as 4 characters.
    EXPECT_EQ(log.Count(LogLevel::Warning, "refused a key of " + std::to_string(key.size()) + " characters"), 2)
        << "'" << key << "'";
  }
  EXPECT_TRUE(Files().empty()) << "nothing written, inside the folder or out of it";
  EXPECT_FALSE(fs::exists(root / "x.json"));
  EXPECT_FALSE(fs::exists("/abs.json"));
  JSONService::Save(Note{"x", 1}, std::string(64, 'k'));
  EXPECT_EQ(Files().size(), 1u) << "64 characters are allowed";
}

TEST_F(JsonStoreTest, ADamagedRecordReadsAsTheDefaultNamingOnlyItsKey) {
  // A text cut off in the middle, valid JSON of the wrong shape, and an empty file. The first two
  // contain the word "secret", so the log check below would catch any quoted content.
  const std::pair<const char*, const char*> cases[] = {
      {"broken", "{\"text\": \"half a secret"},
      {"wrong_kind", "[\"secret\", 1]"},
      {"empty", ""},
  };
  for (const auto& [key, content] : cases) {
    std::ofstream(data / (std::string(key) + ".json")) << content;
    log.Clear();
    EXPECT_EQ(JSONService::Get<Note>(key), Note{}) << key;
    EXPECT_EQ(log.Count(LogLevel::Warning, std::string("the record of key ") + key + " is damaged"), 1) << key;
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
    // Reading must not repair, empty or delete the file. An unchanged size is the sign of that.
    EXPECT_EQ(fs::file_size(data / (std::string(key) + ".json")), std::string(content).size())
        << "the damaged file is left as it is";
  }
  EXPECT_EQ(JSONService::FromJson<Note>("not json"), Note{}) << "conversion alone is silent";
  EXPECT_EQ(JSONService::Read<int>("42"), 42);
}

TEST_F(JsonStoreTest, ArraysAreWrappedInNotes) {
  EXPECT_EQ(JSONService::ToJson(std::vector<int>{}), R"({"Notes":[]})");
  // The keys come out in alphabetical order, stars before text, though the struct declares them
  // the other way round. The library's default object type sorts them.
  EXPECT_EQ(JSONService::ToJson(std::vector<Note>{{"a", 1}}), R"({"Notes":[{"stars":1,"text":"a"}]})");
  EXPECT_EQ(JSONService::ToJson(std::vector<int>{1}, true), "{\n    \"Notes\": [\n        1\n    ]\n}");
}

TEST(ObservedListTest, EveryChangeIsReportedAndOnlyItsOwnKind) {
  ObservedList<int> list;
  std::vector<std::string> heard;
  // The returned handle is what RemoveUpdated needs later to take this listener off again.
  auto u = list.AddUpdated([&] { heard.push_back("updated"); });
  list.AddChanged([&](int i) { heard.push_back("changed " + std::to_string(i)); });
  struct Step {
    const char* what;
    std::function<void()> run;
    const char* heard;
  };
  // The steps share one list and depend on their order. After the four insertions it holds 9, 7,
  // 1, 2, 3, 4, so replacing at index 2 turns the 1 into 5 and reports "changed 2". Removals that
  // match nothing still report an update.
  const Step steps[] = {
      {"add", [&] { list.Add(1); }, "updated"},
      {"add range", [&] { list.AddRange(std::vector<int>{2, 3, 4}); }, "updated"},
      {"insert", [&] { list.Insert(0, 9); }, "updated"},
      {"insert range", [&] { list.InsertRange(1, std::vector<int>{7}); }, "updated"},
      {"replace", [&] { list.SetItem(2, 5); }, "changed 2"},
      {"remove absent", [&] { list.Remove(100); }, "updated"},
      {"remove all of none", [&] { list.RemoveAll([](int v) { return v > 100; }); }, "updated"},
      {"remove range", [&] { list.RemoveRange(0, 1); }, "updated"},
      {"clear", [&] { list.Clear(); }, "updated"},
      {"clear empty", [&] { list.Clear(); }, "updated"},
  };
  for (const Step& s : steps) {
    heard.clear();
    s.run();
    // Comparing the whole list of reports also catches a change that is reported twice or as both
    // kinds.
    EXPECT_EQ(heard, std::vector<std::string>{s.heard}) << s.what;
  }
  heard.clear();
  // The list is empty after the last step, so there is nothing to remove or replace at index 0,
  // and an insert at 3 lies past the end.
  EXPECT_THROW(list.RemoveRange(0, 1), std::out_of_range);
  EXPECT_THROW(list.Insert(3, 1), std::out_of_range);
  EXPECT_THROW(list.SetItem(0, 1), std::out_of_range);
  EXPECT_TRUE(heard.empty()) << "a failed operation raises nothing";
  list.RemoveUpdated(u);
  list.Add(1);
  EXPECT_TRUE(heard.empty());
}

// A component type used by this test alone, so the first lookup is sure to find none in the scene.
class LonelyThing : public Singleton<LonelyThing> {
  VESKO_COMPONENT(LonelyThing, Singleton<LonelyThing>)
};
VESKO_REGISTER(LonelyThing, "LonelyThing", [](auto&) {})

TEST(SingletonTest, FindsTheSceneComponentAgainAfterItWasDestroyed) {
  engine::World::Get().Reset();
  engine::LogCapture log;
  EXPECT_FALSE(LonelyThing::Instance());
  EXPECT_EQ(log.Count("An instance of LonelyThing is needed in the scene, but there is none."), 1);
  auto* first = engine::GameObject::Create("A")->Add<LonelyThing>();
  EXPECT_EQ(LonelyThing::Instance().TryGet(), first);
  // Destroying the object must empty the remembered instance too, otherwise the next lookup would
  // return the destroyed component instead of the one on "B".
  engine::World::Get().DestroyNow(first->gameObject());
  auto* second = engine::GameObject::Create("B")->Add<LonelyThing>();
  EXPECT_EQ(LonelyThing::Instance().TryGet(), second);
  // Still the one message from the empty scene: both later lookups found a component.
  EXPECT_EQ(log.Count("An instance of"), 1);
  engine::World::Get().Reset();
}

}  // namespace
