// The platform ports: encodings, when answers arrive, the --platform profile and what the local
// stand-ins keep in the data folder.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/engine.h"
#include "engine/platform/local_platform.h"
#include "engine/platform/scripted_platform.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectable.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A file that cannot be opened reads as empty text instead of raising an error, so a missing file
// shows up later, as a failed comparison or a JSON parse error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PlatformEncodingTest, Base64IsTheStandardPaddedForm) {
  // RFC 4648's own test vectors.
  const std::pair<const char*, const char*> cases[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  // Each pair is checked in both directions, and decoding starts from a fresh vector, so bytes
  // left by an earlier case cannot help a later one to pass.
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(EncodeBase64(Bytes(plain)), coded) << plain;
    std::vector<uint8_t> back;
    ASSERT_TRUE(DecodeBase64(coded, back)) << coded;
    EXPECT_EQ(back, Bytes(plain)) << coded;
  }
  // The bits of 0xfb 0xff split into 62, 63 and 60, which are '+', '/' and '8'. The two bytes fill
  // three of the four places, so one '=' pads the group.
  EXPECT_EQ(EncodeBase64({0xfb, 0xff}), "+/8=") << "the standard alphabet, not the URL one";
  std::vector<uint8_t> out;
  // The decoder is strict: it refuses a length that is not a multiple of four ("Zg=", and "Zm9v\n"
  // with its line end), a letter after padding, three pads in a group, the URL alphabet's '-' and
  // padding at the front.
  for (const char* bad : {"Zg=", "Zg=a", "Z===", "Zm9v\n", "Zm-v", "=Zm9"}) EXPECT_FALSE(DecodeBase64(bad, out)) << bad;
}

TEST(PlatformEncodingTest, PngOfAPictureDecodesToTheSamePixels) {
  // Three bytes per pixel and no padding between rows, so 2 x 2 pixels take 12 bytes. All four
  // colours differ, so swapped rows, columns or channels would change the decoded bytes.
  Picture p{2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}};
  std::vector<uint8_t> png = EncodePng(p);
  // The PNG signature alone takes 8 bytes, so a longer result has at least something after it.
  ASSERT_GT(png.size(), 8u);
  int w = 0, h = 0, channels = 0;
  // The last argument asks the decoder for three channels whatever the file holds, which is what
  // makes reading exactly 12 bytes from the result below valid.
  unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 12), p.rgb) << "rows stay top first";
  stbi_image_free(pixels);
  // A picture without pixels gives an empty vector, not a PNG of size zero.
  EXPECT_TRUE(EncodePng(Picture{}).empty());
}

// Launches the engine before each test and puts the scripted platform back afterwards, so a test
// that switched to the local one does not leave it in place for the next test.
class PlatformAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Launch(); }
  void TearDown() override {
    World::Get().Launch();
    ScriptedPlatform::Use();
  }
  // Time in these tests is counted in frames of 1/60 s and moves only through this call, so 30
  // steps are half a second however fast the machine is.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) World::Get().Frame(1.0 / 60);
  }
};

TEST_F(PlatformAnswerTest, AnswersComeAfterTheirFramesInOrderNeverInsideTheRequest) {
  ScriptedPlatform& fake = ScriptedPlatform::Use();
  // The queued answers are used up in request order: yes, no, then an empty optional, which stands
  // for a request that gets no answer. The frame count is the wait before each answer.
  fake.signIn.next = {true, false, std::nullopt};
  fake.signIn.frames = 3;
  std::vector<std::string> answers;
  for (int i = 0; i < 3; ++i)
    Platform::GameServices().SignIn([&answers, i](bool yes) { answers.push_back(std::to_string(i) + (yes ? "y" : "n")); });
  EXPECT_TRUE(answers.empty()) << "never inside the request";
  // With a wait of 3, two frames must bring nothing and the third brings both answers together.
  Step(2);
  EXPECT_TRUE(answers.empty());
  Step(1);
  EXPECT_EQ(answers, (std::vector<std::string>{"0y", "1n"})) << "the third is never answered";
  // The refusal given to the second request does not undo the sign-in granted to the first.
  EXPECT_TRUE(fake.signedIn);
  // Half a second more shows that the third request is really unanswered and not merely late. It
  // is still recorded as a call, hence the count of three below.
  Step(30);
  EXPECT_EQ(answers.size(), 2u);
  EXPECT_EQ(fake.CallsTo("gameServices", "SignIn").size(), 3u);
}

TEST_F(PlatformAnswerTest, AThrowingAnswerIsLoggedAndTheOthersStillRun) {
  LogCapture log;
  int ran = 0;
  // The throwing answer is queued ahead of one with the same wait, so an exception that escaped
  // the delivery loop would leave the counter short of 2.
  Platform::Answer(1, [] { throw std::runtime_error("boom"); });
  Platform::Answer(1, [&] { ++ran; });
  Platform::Answer(0, [&] { ++ran; });  // asked for no wait: still a frame later
  EXPECT_EQ(ran, 0);
  Step();
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(log.Count(LogLevel::Error, "boom"), 1);
}

TEST(LocalProfileTest, KeysAndValuesAreCheckedByName) {
  struct Case {
    const char* text;
    // A piece of the expected message, not the whole of it: the loop below searches for it, so the
    // wording around it may change freely.
    const char* says;  // nullptr: accepted
  };
  const Case cases[] = {
      {R"({})", nullptr},
      {R"({"signIn": false, "permission": "deniedOnce", "reachability": "carrier"})", nullptr},
      {R"({"signin": true})", "unknown key \"signin\""},
      {R"({"signIn": "yes"})", "key \"signIn\" takes true or false, not \"yes\""},
      {R"({"permission": "maybe"})", "key \"permission\" takes one of \"granted\", \"deniedOnce\", \"deniedForever\""},
      {R"({"reachability": 3})", "key \"reachability\""},
      {R"({"purchases": "free"})", "key \"purchases\""},
      {R"({"purchases": "never", "advertsShow": false})", nullptr},
      {R"({"advertsShow": 0})", "key \"advertsShow\" takes true or false"},
      {R"([true])", "must be a JSON object"},
      {R"({"signIn": )", "not valid JSON"},
  };
  // Keys are matched by exact case ("signin" is unknown), and JSON types are not converted:
  // neither "yes" nor 0 passes for a boolean.
  for (const Case& c : cases) {
    LocalProfile p;
    std::string error;
    bool ok = LocalProfile::Parse(c.text, p, error);
    if (!c.says) {
      EXPECT_TRUE(ok) << c.text << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " said: " << error;
    }
  }
  LocalProfile p;
  std::string error;
  ASSERT_TRUE(LocalProfile::Parse(R"({"signIn": false, "permission": "deniedForever", "shareFails": true})", p, error));
  EXPECT_FALSE(p.signIn);
  EXPECT_EQ(p.permission, LocalProfile::Permission::DeniedForever);
  EXPECT_TRUE(p.shareFails);
  EXPECT_TRUE(p.consent) << "keys not given keep their default";
}

// The default file is compared field by field with a default-constructed profile, so changing a
// default in one place and not in the other fails here. A new profile field needs its own line to
// be covered.
TEST(LocalProfileTest, ShippedProfilesAreTheDefaultsAndTheAllFailingOne) {
  LocalProfile defaults, loaded, failing;
  std::string error;
  ASSERT_TRUE(LocalProfile::Load(std::string(VESKO_ASSETS_DIR) + "/platform/default.json", loaded, error)) << error;
  EXPECT_EQ(loaded.signIn, defaults.signIn);
  EXPECT_EQ(loaded.permission, defaults.permission);
  EXPECT_EQ(loaded.reachability, defaults.reachability);
  EXPECT_EQ(loaded.shareFails, defaults.shareFails);
  EXPECT_EQ(loaded.consent, defaults.consent);
  EXPECT_EQ(loaded.advertsLoad, defaults.advertsLoad);
  EXPECT_EQ(loaded.rewardedGrants, defaults.rewardedGrants);
  EXPECT_EQ(loaded.advertsShow, defaults.advertsShow);
  EXPECT_EQ(loaded.storeAvailable, defaults.storeAvailable);
  EXPECT_EQ(loaded.purchases, defaults.purchases);
  ASSERT_TRUE(LocalProfile::Load(std::string(VESKO_ASSETS_DIR) + "/platform/failing.json", failing, error)) << error;
  EXPECT_FALSE(failing.signIn);
  // Either kind of denial would satisfy this check; the file is free to choose between them.
  EXPECT_NE(failing.permission, LocalProfile::Permission::Granted);
  EXPECT_EQ(failing.reachability, Reachability::NotReachable);
  EXPECT_TRUE(failing.shareFails);
  EXPECT_FALSE(failing.consent);
  EXPECT_FALSE(failing.advertsLoad);
  EXPECT_FALSE(failing.advertsShow);
  EXPECT_FALSE(failing.storeAvailable);
  EXPECT_EQ(failing.purchases, LocalProfile::Purchases::Declined);
}

// Gives the local platform an empty data folder of its own. The folder is set here, but the
// platform is not: each test calls UseLocalPlatform itself, with the profile it needs.
class LocalPlatformTest : public PlatformAnswerTest {
 protected:
  void SetUp() override {
    PlatformAnswerTest::SetUp();
    // The process id keeps test processes running side by side out of each other's folder. A
    // folder left by an earlier process with the same id is removed first.
    data = fs::temp_directory_path() / ("vesko-local-platform-" + std::to_string(getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    Platform::SetDataFolder(data);
  }
  void TearDown() override {
    // The platform is detached from the folder before the folder is deleted, and the base class
    // restores the scripted platform last.
    Platform::SetDataFolder({});
    fs::remove_all(data);
    PlatformAnswerTest::TearDown();
  }
  fs::path data;
};

TEST_F(LocalPlatformTest, AnalyticsAreOneReadableJsonLinePerEventWithTypedParametersInOrder) {
  UseLocalPlatform(LocalProfile{});
  Platform::Analytics().Deliver("level_finish", {{"level_number", 3},
                                                 {"result", std::string("lose")},
                                                 {"level_random", true},
                                                 {"price", 0.99f}});
  Platform::Analytics().Deliver("technical", {{"step_name", std::string("a \"quoted\" step")}});
  // The file is read with no frame in between and with the platform still in use, so every event
  // must have reached the file by the time Deliver returns.
  std::ifstream in(data / "analytics.jsonl");
  std::string first, second, third;
  ASSERT_TRUE(std::getline(in, first));
  ASSERT_TRUE(std::getline(in, second));
  EXPECT_FALSE(std::getline(in, third));
  // Compared as raw text, so the order of keys and the lack of spaces count too. The float 0.99f
  // must come out as 0.99, not as the longer decimal it becomes when widened to a double.
  EXPECT_EQ(first,
            R"({"event":"level_finish","params":[{"key":"level_number","type":"int","value":3},)"
            R"({"key":"result","type":"text","value":"lose"},{"key":"level_random","type":"bool","value":true},)"
            R"({"key":"price","type":"float","value":0.99}]})");
  // Parsing the line back proves that the quotes inside the value were escaped.
  EXPECT_EQ(nlohmann::json::parse(second)["params"][0]["value"], "a \"quoted\" step");
}

TEST_F(LocalPlatformTest, TheLocalPlayerSignsInAndKeepsTheBestScoreAndProgress) {
  UseLocalPlatform(LocalProfile{});
  GameServicesPort& services = Platform::GameServices();
  EXPECT_FALSE(services.IsSignedIn());
  bool answered = false;
  services.SignIn([&](bool yes) { answered = yes; });
  Step();
  ASSERT_TRUE(answered);
  // The higher score goes first, so a store that simply kept the latest would end with 25. Null
  // callbacks are accepted by both report calls.
  services.ReportScore(40, "board", nullptr);
  services.ReportScore(25, "board", nullptr);
  services.ReportProgress("medal", 100.0, nullptr);
  // No frame runs between the reports and this read: the state file is already up to date when the
  // calls return.
  auto state = nlohmann::json::parse(ReadAll(data / "game_services.json"));
  EXPECT_EQ(state["scores"]["board"], 40) << "the best is kept";
  EXPECT_EQ(state["progress"]["medal"], 100.0);

  services.ShowLeaderboardView();
  GameObject* page = World::Get().FindObject("LocalLeaderboard");
  ASSERT_NE(page, nullptr) << "the view is a page in the scene";
  bool showsBest = false;
  // Searches the texts of the whole scene, not just those under the page, for one that contains
  // the score.
  for (const auto& o : World::Get().Objects())
    if (auto* t = o->Find<Text>(); t && t->text.find("40") != std::string::npos) showsBest = true;
  EXPECT_TRUE(showsBest);
}

TEST_F(LocalPlatformTest, PermissionsFollowTheProfileAndASharedPictureIsSavedAsPng) {
  struct Case {
    LocalProfile::Permission permission;
    const char* answer;
    bool grantedAfter;
  };
  const Case cases[] = {{LocalProfile::Permission::Granted, "_OnPermissionGranted", true},
                        {LocalProfile::Permission::DeniedOnce, "_OnPermissionDeniedOnce", false},
                        {LocalProfile::Permission::DeniedForever, "_OnPermissionDeniedForever", false}};
  // Each round installs a new local platform, so a permission granted in one round must not carry
  // over: the first hasPermission is false every time.
  for (const Case& c : cases) {
    LocalProfile profile;
    profile.permission = c.permission;
    UseLocalPlatform(profile);
    CompanionBridgePort& bridge = Platform::Bridge();
    BridgeClass cls = bridge.FindClass("quorvane.nativeactivity.Permission");
    const std::string perm = "android.permission.WRITE_EXTERNAL_STORAGE";
    EXPECT_EQ(bridge.CallStatic(cls, "hasPermission", {perm}), BridgeValue(false));
    bridge.CallStatic(cls, "requestPermission", {perm});
    // The loop runs no frames, so finding exactly one pending answer in each round also means that
    // the answer left from the round before is gone after the switch.
    EXPECT_EQ(Platform::PendingAnswers(), 1u) << c.answer << ": the answer is a later message";
    // The new state can be read at once, before the message that announces it has been delivered.
    EXPECT_EQ(bridge.CallStatic(cls, "hasPermission", {perm}), BridgeValue(c.grantedAfter)) << c.answer;
    bridge.ReleaseClass(cls);
    EXPECT_THROW(bridge.CallStatic(cls, "hasPermission", {perm}), BridgeError) << "a released handle";
  }
  EXPECT_THROW(Platform::Bridge().FindClass("quorvane.other.Thing"), BridgeError);

  LogCapture log;
  // The platform of the last round, DeniedForever, is still in use here; sharing a picture works
  // all the same.
  CompanionBridgePort& bridge = Platform::Bridge();
  BridgeClass share = bridge.FindClass("quorvane.nativeactivity.NativeShare");
  Picture p{2, 2, std::vector<uint8_t>(12, 200)};
  bridge.CallStatic(share, "shareImage", {"#t", "m", EncodeBase64(EncodePng(p))});
  fs::path saved = data / "shared" / "share-1.png";
  ASSERT_TRUE(fs::exists(saved));
  EXPECT_EQ(log.Count("shared picture saved to " + saved.string()), 1);
  std::string png = ReadAll(saved);
  // The first byte of a PNG is not a letter, so the name sits at offsets 1 to 3.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_THROW(bridge.CallStatic(share, "shareImage", {"#t", "m", "not base64!"}), BridgeError);

  LocalProfile failing;
  failing.shareFails = true;
  UseLocalPlatform(failing);
  // With shareFails set, the class is still found; the refusal comes from the call itself.
  BridgeClass refused = Platform::Bridge().FindClass("quorvane.nativeactivity.NativeShare");
  EXPECT_THROW(Platform::Bridge().CallStatic(refused, "shareImage", {"#t", "m", EncodeBase64(EncodePng(p))}),
               BridgeError);
  EXPECT_FALSE(fs::exists(data / "shared" / "share-2.png"));
}

TEST_F(LocalPlatformTest, StoreApprovesCatalogueProductsAndRestoresTheOnesKept) {
  UseLocalPlatform(LocalProfile{});
  StorePort& store = Platform::Store();
  bool ready = false;
  // The flag beside each product marks it as consumable: "pack" can be used up, "noads" is kept.
  store.Initialise({{"pack", true}, {"noads", false}}, [&](bool ok, const std::string&) { ready = ok; });
  Step();
  ASSERT_TRUE(ready);
  std::vector<std::string> results;
  auto record = [&](bool ok, const std::string& detail) { results.push_back((ok ? "ok " : "no ") + detail); };
  // Three purchases are requested before a frame runs, and one frame answers all of them in
  // request order. An unknown product gets a failure as its answer, not an exception, and takes no
  // receipt number.
  store.Purchase("pack", record);
  store.Purchase("noads", record);
  store.Purchase("unknown", record);
  Step();
  EXPECT_EQ(results, (std::vector<std::string>{"ok local-1", "ok local-2", "no ProductUnavailable"}));
  std::vector<std::string> owned;
  store.Restore([&](const std::vector<std::string>& ids) { owned = ids; });
  Step();
  EXPECT_EQ(owned, (std::vector<std::string>{"noads"})) << "consumables are not restored";
}

TEST_F(LocalPlatformTest, StoreReceiptsOutlastARestartAndTheProfileSetsEachAnswer) {
  UseLocalPlatform(LocalProfile{});
  StorePort& store = Platform::Store();
  EXPECT_FALSE(store.IsAvailable("noads")) << "nothing before the store has answered";
  store.Initialise({{"pack", true}, {"noads", false}}, [](bool, const std::string&) {});
  Step();
  EXPECT_TRUE(store.IsAvailable("noads"));
  EXPECT_FALSE(store.IsAvailable("unknown"));
  store.Purchase("noads", [](bool, const std::string&) {});
  store.Purchase("pack", [](bool, const std::string&) {});
  Step();
  EXPECT_TRUE(store.HasReceipt("noads"));
  EXPECT_FALSE(store.HasReceipt("pack")) << "a consumable is used up";

  struct Case {
    LocalProfile::Purchases purchases;
    bool available;
    std::optional<std::string> answer;  // none: never answered
  };
  // The last case approves purchases but has no store, so the missing store must win over the
  // purchase setting. In the first, "noads" is already owned and buying it again is still
  // approved.
  for (Case c : {Case{LocalProfile::Purchases::Approved, true, "ok"}, Case{LocalProfile::Purchases::Declined, true, "Declined"},
                 Case{LocalProfile::Purchases::Never, true, std::nullopt}, Case{LocalProfile::Purchases::Approved, false, "StoreUnavailable"}}) {
    LocalProfile profile;
    profile.purchases = c.purchases;
    profile.storeAvailable = c.available;
    UseLocalPlatform(profile);  // a restart: a new store over the same data folder
    StorePort& again = Platform::Store();
    std::string initialised;
    again.Initialise({{"noads", false}}, [&](bool ok, const std::string& detail) { initialised = ok ? "ok" : detail; });
    Step();
    EXPECT_EQ(again.HasReceipt("noads"), c.available) << "the receipt kept in the data folder";
    // The first 18 characters are the code, the colon and the space; the explanation after them is
    // not checked.
    if (!c.available) EXPECT_EQ(initialised.substr(0, 18), "StoreUnavailable: ");
    std::optional<std::string> answer;
    again.Purchase("noads", [&](bool ok, const std::string& detail) { answer = ok ? "ok" : detail; });
    // An answer needs one frame in the steps above. Waiting for three gives a late one the chance
    // to show up in the Never case, where the optional has to stay empty.
    Step(3);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST_F(LocalPlatformTest, AdvertsLoadAfterADelayAndFullScreenOnesCloseByTapOrByThemselves) {
  struct Case {
    LocalProfile profile;
    AdFormat format;
    bool tap;
    bool loads;
    bool rewarded;
  };
  LocalProfile fails;
  fails.advertsLoad = false;
  LocalProfile stingy;
  stingy.rewardedGrants = false;
  // A tap closes a card at once; a rewarded card reports its reward only when it ran to its end.
  const Case cases[] = {{LocalProfile{}, AdFormat::Rewarded, false, true, true},
                        {LocalProfile{}, AdFormat::Rewarded, true, true, false},
                        {stingy, AdFormat::Rewarded, false, true, false},
                        {LocalProfile{}, AdFormat::Interstitial, true, true, false},
                        {fails, AdFormat::Rewarded, false, false, false}};
  for (const Case& c : cases) {
    // Each case starts from a reset world, because the search for the page further down takes the
    // last object whose name contains "Advert".
    World::Get().Reset();
    UseLocalPlatform(c.profile);
    AdNetworkPort& ads = Platform::AdNetwork();
    std::optional<bool> loaded;
    std::string loadError;
    std::vector<AdReport> reports;
    ads.Load(c.format, [&](bool ok, const std::string& error) {
      loaded = ok;
      loadError = error;
    });
    // 29 frames are about 0.483 s and the 30th completes the half second. The check between them
    // asks whether any answer came, not whether it was yes.
    Step(29);
    EXPECT_FALSE(loaded) << "adverts take half a second to load";
    Step(1);
    // An optional without a value equals neither true nor false, so this also fails if no answer
    // has come at all.
    ASSERT_EQ(loaded, c.loads);
    EXPECT_EQ(loadError.empty(), c.loads) << loadError;
    EXPECT_EQ(ads.IsReady(c.format), c.loads);
    ads.Show(c.format, [&](AdReport r) { reports.push_back(r); });
    if (!c.loads) {
      Step();
      EXPECT_EQ(reports, std::vector<AdReport>{AdReport::ShowFailed}) << "an advert that is not there fails to show";
      continue;
    }
    GameObject* page = nullptr;
    for (const auto& o : World::Get().Objects())
      if (o->name.find("Advert") != std::string::npos) page = o.get();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(ads.IsReady(c.format)) << "used up";
    // One frame delivers Opened, in the tapped and the untapped cases alike.
    Step();
    if (c.tap) {
      // No frame follows the click before the reports are compared, so Closed must be reported
      // from within the click itself.
      page->transform()->Find("Background")->Find<Button>()->onClick.Invoke();
    } else {
      // Together with the step above this makes 179 frames, with the card still open. The 180th
      // completes three seconds and closes it, and a reward is reported in that same frame, ahead
      // of Closed.
      Step(178);
      EXPECT_EQ(reports, std::vector<AdReport>{AdReport::Opened});
      Step(1);
    }
    std::vector<AdReport> expected{AdReport::Opened};
    if (c.rewarded) expected.push_back(AdReport::Rewarded);
    expected.push_back(AdReport::Closed);
    EXPECT_EQ(reports, expected);
  }
  UseLocalPlatform(LocalProfile{});
  std::vector<std::string> consentErrors;
  Platform::Consent().UpdateConsentInfo([&](const std::string& e) { consentErrors.push_back(e); });
  Platform::Consent().LoadAndShowFormIfRequired([&](const std::string& e) { consentErrors.push_back(e); });
  Step();
  EXPECT_EQ(consentErrors, (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(Platform::Consent().CanRequestAds());
  LocalProfile refused;
  refused.consent = false;
  // The refusal in the profile holds from the start, without the consent form having been asked
  // for.
  UseLocalPlatform(refused);
  EXPECT_FALSE(Platform::Consent().CanRequestAds());
}

}  // namespace
