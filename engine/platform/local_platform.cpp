#include "engine/platform/local_platform.h"

#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/web_probe.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#if VESKO_HAS_RENDER
#include <SDL.h>
#endif

namespace engine {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* kApplicationId = "com.quorvane.tralox.vesko";
// These two names are the ones FindClass accepts, and CallStatic picks the permitted methods by
// them.
constexpr const char* kPermissionClass = "quorvane.nativeactivity.Permission";
constexpr const char* kShareClass = "quorvane.nativeactivity.NativeShare";
// Frames a local answer takes: the next frame, as the ports promise at the least.
constexpr int kAnswerFrames = 1;
// Delays are counted in frames, not seconds: at 60 frames a second a load takes half a second and
// a full advert three seconds.
constexpr int kAdvertLoadFrames = 30;
constexpr int kAdvertShowFrames = 180;

// ---- files in the data folder ----

fs::path DataFile(const std::string& name) {
  // An empty path stands for "no data folder" throughout: ReadObject then gives an empty object,
  // WriteWhole returns false, analytics drops the event and Share throws.
  const fs::path& folder = Platform::DataFolder();
  return folder.empty() ? fs::path() : folder / name;
}

// A JSON object from `path`; an empty object when it is missing or damaged (with a warning naming it).
json ReadObject(const fs::path& path) {
  // With an error code, exists() reports trouble by returning false instead of throwing, so a path
  // that cannot be looked up counts as missing.
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return json::object();
  std::ifstream in(path, std::ios::binary);
  // The false turns off parse exceptions; broken text comes back as a discarded value, tested
  // below.
  json value = json::parse(in, nullptr, false);
  // Valid JSON of another kind, such as [1, 2], is refused as well, because callers index the
  // result by string keys and that throws on an array. The file itself stays as it is until the
  // next write replaces it.
  if (value.is_discarded() || !value.is_object()) {
    Log::Warning("local platform: " + path.filename().string() + " is damaged; starting it afresh");
    return json::object();
  }
  return value;
}

// A crash never leaves half a file.
bool WriteWhole(const fs::path& path, const std::string& text) {
  // Having no data folder is a normal state, so it fails without a warning, unlike a replacement
  // that goes wrong.
  if (path.empty()) return false;
  std::string why;
  if (ReplaceFile(path, text, why)) return true;
  Log::Warning("local platform: cannot replace " + path.string() + ": " + why);
  return false;
}

// ---- simple pages drawn by the renderer ----

RectTransform* Stretch(GameObject* go, Transform* parent) {
  // Anchors from (0, 0) to (1, 1) with zero offsets make the object fill its parent. Callers that
  // want only a part of it move the anchors afterwards, as Label and the banner strip do.
  go->transform()->SetParent(parent, false);
  auto* rt = go->Add<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->SetOffsetMin({0, 0});
  rt->SetOffsetMax({0, 0});
  return rt;
}

// The anchors are fractions of the page with y counted from the bottom: {0, 0.8} to {1, 1} is the
// top fifth over the full width.
Text* Label(GameObject* page, const std::string& name, const std::string& text, int fontSize, vec2 anchorMin,
            vec2 anchorMax) {
  GameObject* go = GameObject::Create(name);
  RectTransform* rt = Stretch(go, page->transform());
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  Text* label = go->Add<Text>();
  label->text = text;
  label->fontSize = fontSize;
  // The text stays out of hit tests, so a tap on it lands on the background, which carries the
  // page's button.
  label->raycastTarget = false;
  return label;
}

// A page over everything; a tap anywhere on it closes it and then runs `closed`. The banner is a strip
// at the bottom that does not close by a tap.
struct PageClose {
  // A handle, not a pointer: the page may be destroyed by something else first, and Close then
  // skips the Destroy but still runs `closed`.
  Ref<GameObject> page;
  std::function<void()> closed;
  bool done = false;
  void Close() {
    // A tap and an advert's timer can both ask for closing. The flag is set before anything else
    // runs, so `closed` runs once at most, even if it leads back here.
    if (done) return;
    done = true;
    if (page) Destroy(page.Get());
    if (closed) closed();
  }
};

// Returns the closer so the caller can close the page itself. A strip has no button and so no
// listener holding the closer: whoever shows one must keep the returned pointer to be able to take
// it down.
std::shared_ptr<PageClose> ShowPage(const std::string& name, const std::string& title, const std::string& body,
                                    Color background, std::function<void()> closed, bool strip = false) {
  auto close = std::make_shared<PageClose>();
  close->closed = std::move(closed);
  GameObject* page = GameObject::Create(name);
  page->Add<Canvas>()->sortingOrder = 1000;
  GameObject* back = GameObject::Create("Background");
  RectTransform* rt = Stretch(back, page->transform());
  // The strip covers the bottom 8 percent of the screen and leaves the rest open to the game.
  if (strip) rt->anchorMax = {1, 0.08f};
  back->Add<Image>()->color = background;
  if (!strip) {
    Button* button = back->Add<Button>();
    // The page's button keeps its closer alive; both go with the page.
    button->onClick.AddListener([close] { close->Close(); });
  }
  Label(back, "Title", title, strip ? 48 : 90, {0, strip ? 0.0f : 0.8f}, {1, 1})->bold = true;
  if (!body.empty()) Label(back, "Body", body, 56, {0.05f, 0.2f}, {0.95f, 0.78f});
  if (!strip) Label(back, "Hint", "TAP TO CLOSE", 44, {0, 0.04f}, {1, 0.14f});
  // The button's listener holds the shared closer and not the page, so it sees the handle even
  // though it is filled in last.
  close->page = page;
  return close;
}

// ---- the stand-ins ----

class LocalConsent : public ConsentPort {
 public:
  explicit LocalConsent(bool granted) : granted_(granted) {}
  // Nothing to bring up to date and no form to answer: the profile is the user's answer.
  void UpdateConsentInfo(Done done) override {
    Platform::Answer(kAnswerFrames, [done] { done(""); });
  }
  void LoadAndShowFormIfRequired(Done done) override {
    Platform::Answer(kAnswerFrames, [done] { done(""); });
  }
  // The answer is fixed at construction and does not depend on either call above having been made
  // or answered.
  bool CanRequestAds() const override { return granted_; }

 private:
  bool granted_;
};

// The local advert network. Its state is shared with the cards it draws, which outlive scene loads and
// may be tapped after the network was replaced.
struct LocalAdverts {
  // These three come from the profile and have no defaults; the LocalAdNetwork constructor must
  // set them before anything reads them.
  bool load, grants, shows;
  bool initialised = false;
  // Indexed by the number of the AdFormat, so its values must stay within 0 to 2.
  bool ready[3] = {false, false, false};
  // Remembers a Show that came before the banner was loaded; Hide clears it.
  bool bannerWanted = false;
  std::shared_ptr<PageClose> banner;
};

void DrawBanner(const std::shared_ptr<LocalAdverts>& ads) {
  // Tests the page handle too, so a banner whose page was destroyed elsewhere is drawn again while
  // a living one is not doubled.
  if (ads->banner && ads->banner->page) return;
  ads->banner = ShowPage("LocalBanner", "ADVERT", "", Color(0.95f, 0.85f, 0.3f, 1), nullptr, true);
  KeepAlive(ads->banner->page.Get());
}

void LoadAdvert(const std::shared_ptr<LocalAdverts>& ads, AdFormat format, AdNetworkPort::Loaded done) {
  Platform::Answer(kAdvertLoadFrames, [ads, format, done] {
    // The slot takes the result of this load, so a failed load also clears an earlier success. The
    // lambda owns a share of the state, which therefore lasts through the 30 frames even if the
    // network is replaced.
    ads->ready[static_cast<int>(format)] = ads->load;
    // A banner asked for at frame 0, with its load started then, appears here at frame 30; if Hide
    // came at frame 10, nothing is drawn.
    if (format == AdFormat::Banner && ads->load && ads->bannerWanted) DrawBanner(ads);
    if (done) done(ads->load, ads->load ? "" : "no fill: the platform profile lets no advert load");
  });
}

class LocalAdNetwork : public AdNetworkPort {
 public:
  LocalAdNetwork(bool load, bool grants, bool shows) : ads_(std::make_shared<LocalAdverts>()) {
    ads_->load = load;
    ads_->grants = grants;
    ads_->shows = shows;
  }
  void Initialise(const std::string&, YesNo done) override {
    Platform::Answer(kAnswerFrames, [ads = ads_, done] {
      // Only the first initialisation starts a load, so repeated calls do not queue more. The
      // first rewarded advert is ready about 31 frames after the call: 1 for this answer and 30
      // for the load.
      if (!ads->initialised) LoadAdvert(ads, AdFormat::Rewarded, nullptr);
      ads->initialised = true;
      if (done) done(true);
    });
  }
  void ValidateIntegration() override { Log::Info("local adverts: the integration is complete"); }
  void Load(AdFormat format, Loaded done) override { LoadAdvert(ads_, format, std::move(done)); }
  bool IsReady(AdFormat format) const override { return ads_->ready[static_cast<int>(format)]; }
  // A rewarded advert left to run reports Opened, then at frame 180 Rewarded and Closed, in that
  // order. Tapped away at frame 50 it reports Closed without Rewarded. One that is not ready, or
  // that the profile keeps from showing, reports ShowFailed a frame later.
  void Show(AdFormat format, std::function<void(AdReport)> report) override {
    std::shared_ptr<LocalAdverts> ads = ads_;
    const int slot = static_cast<int>(format);
    // The banner sends no reports and keeps its ready slot, so it can be hidden and shown again
    // without another load.
    if (format == AdFormat::Banner) {
      ads->bannerWanted = true;
      if (ads->ready[slot]) DrawBanner(ads);
      return;
    }
    // The caller may pass no report function; this wrapper spares the lambdas below the test.
    auto tell = [report](AdReport r) {
      if (report) report(r);
    };
    const bool rewardedFormat = format == AdFormat::Rewarded;
    // The next rewarded advert loads by itself once this one is over.
    auto over = [ads, rewardedFormat] {
      // Interstitials get no automatic reload: the caller has to call Load again before the next
      // one.
      if (rewardedFormat) LoadAdvert(ads, AdFormat::Rewarded, nullptr);
    };
    const bool ready = ads->ready[slot];
    // Using up the slot happens before the outcome is known, so a show that the profile refuses
    // spends the loaded advert too.
    ads->ready[slot] = false;
    if (!ready || !ads->shows) {
      Platform::Answer(kAnswerFrames, [tell, over] {
        tell(AdReport::ShowFailed);
        over();
      });
      return;
    }
    // Tells the two ways of closing apart: the timer sets it, a tap does not. It is shared because
    // the closing lambda is made before the page and its timer exist.
    auto ranToEnd = std::make_shared<bool>(false);
    auto page = ShowPage(rewardedFormat ? "LocalRewardedAdvert" : "LocalInterstitialAdvert",
                         rewardedFormat ? "REWARDED ADVERT" : "ADVERT",
                         rewardedFormat ? "A local stand-in advert\nThe reward comes at its end"
                                        : "A local stand-in advert",
                         Color(0.15f, 0.2f, 0.35f, 1), [ads, tell, over, ranToEnd, rewardedFormat] {
                           // The reward is told before Closed, so a caller that settles up on
                           // Closed already knows of it.
                           if (*ranToEnd && rewardedFormat && ads->grants) tell(AdReport::Rewarded);
                           tell(AdReport::Closed);
                           over();
                         });
    // A full-screen advert covers every scene change until it is closed.
    KeepAlive(page->page.Get());
    Platform::Answer(kAnswerFrames, [tell] { tell(AdReport::Opened); });
    Platform::Answer(kAdvertShowFrames, [page, ranToEnd] {
      // A tap got there first and the reports have gone out; nothing is left for the timer.
      if (page->done) return;
      *ranToEnd = true;
      // Close runs the closing lambda at once, so the flag has to be set before this call or the
      // reward would be lost.
      page->Close();
    });
  }
  void Hide(AdFormat format) override {
    if (format != AdFormat::Banner) return;
    // Cleared first so that a load still under way does not bring the banner back. The ready slot
    // is untouched, and a later Show draws at once.
    ads_->bannerWanted = false;
    if (ads_->banner) {
      ads_->banner->Close();
      ads_->banner.reset();
    }
  }
  // The cards count frames, and none run while the application is away.
  void SetPaused(bool) override {}

 private:
  std::shared_ptr<LocalAdverts> ads_;
};

// The receipts file is the lasting record and takes consumables too. `owned_` is the quick answer
// for HasReceipt and holds only products that are bought once; it is filled from the file on
// initialisation and added to by Purchase.
class LocalStore : public StorePort {
 public:
  LocalStore(bool available, LocalProfile::Purchases purchases) : available_(available), purchases_(purchases) {}
  void Initialise(const std::vector<StoreProduct>& products, Done done) override {
    // The catalogue is in place at once, but IsAvailable and HasReceipt keep saying no until the
    // queued answer has set `initialised_`.
    products_ = products;
    Platform::Answer(kAnswerFrames, [this, done] {
      initialised_ = available_;
      if (initialised_) ReadReceipts();
      done(available_, available_ ? "" : "StoreUnavailable: the platform profile keeps the local store away");
    });
  }
  bool IsAvailable(const std::string& productId) const override { return initialised_ && Find(productId); }
  bool HasReceipt(const std::string& productId) const override {
    return initialised_ && owned_.count(productId) > 0;
  }
  void Purchase(const std::string& productId, Done done) override {
    const StoreProduct* product = Find(productId);
    // Tested before everything else, so under this setting an unknown product gets no answer
    // either.
    if (purchases_ == LocalProfile::Purchases::Never) return;  // the store never answers
    if (!available_ || !product || purchases_ == LocalProfile::Purchases::Declined) {
      // The first reason that applies wins: with the store away, an unknown product is reported as
      // StoreUnavailable and not as ProductUnavailable.
      std::string why = !available_ ? "StoreUnavailable" : !product ? "ProductUnavailable" : "Declined";
      Platform::Answer(kAnswerFrames, [done, why] { done(false, why); });
      return;
    }
    json receipts = ReadObject(DataFile("store_receipts.json"));
    json& list = receipts["receipts"];
    // Indexing an object by a missing key creates a null entry, so this covers the first purchase
    // as well as an entry of the wrong type.
    if (!list.is_array()) list = json::array();
    // Numbered by position in the file: with two receipts kept, the next is local-3. This relies
    // on entries being added and not removed.
    std::string receipt = "local-" + std::to_string(list.size() + 1);
    list.push_back({{"product", productId}, {"receipt", receipt}, {"consumable", product->consumable}});
    WriteWhole(DataFile("store_receipts.json"), receipts.dump(2));
    // A consumable can be bought again and again, so it never counts as owned.
    if (!product->consumable) owned_.insert(productId);
    Platform::Answer(kAnswerFrames, [done, receipt] { done(true, receipt); });
  }
  void Restore(std::function<void(const std::vector<std::string>&)> done) override {
    // Reads the file and not `owned_`, so it works before initialisation and keeps the order of
    // purchase, which a sorted set would lose.
    std::vector<std::string> owned = KeptProducts();
    Platform::Answer(kAnswerFrames, [done, owned] { done(owned); });
  }

 private:
  const StoreProduct* Find(const std::string& id) const {
    for (const StoreProduct& p : products_)
      if (p.id == id) return &p;
    return nullptr;
  }
  // The owned-once products of the receipts file, in the order they were bought.
  static std::vector<std::string> KeptProducts() {
    std::vector<std::string> owned;
    json receipts = ReadObject(DataFile("store_receipts.json"));
    // An entry without the consumable flag is taken as consumable and left out, as are entries
    // that are not objects or have no product text.
    if (receipts.contains("receipts") && receipts["receipts"].is_array())
      for (const json& r : receipts["receipts"])
        if (r.is_object() && r.value("consumable", true) == false && r.contains("product") && r["product"].is_string())
          owned.push_back(r["product"].get<std::string>());
    return owned;
  }
  void ReadReceipts() {
    // The set folds several receipts for one product into one.
    for (const std::string& id : KeptProducts()) owned_.insert(id);
  }

  bool available_;
  LocalProfile::Purchases purchases_;
  bool initialised_ = false;
  std::vector<StoreProduct> products_;
  std::set<std::string> owned_;
};

class LocalGameServices : public GameServicesPort {
 public:
  explicit LocalGameServices(bool signs) : signs_(signs) {}
  bool IsSignedIn() const override { return signedIn_; }
  void SignIn(YesNo done) override {
    Platform::Answer(kAnswerFrames, [this, done] {
      // Sign-in takes effect with the answer and not with the call: a score reported in the same
      // frame as the first SignIn is still refused.
      signedIn_ = signs_;
      if (done) done(signs_);
    });
  }
  void ReportScore(int64_t score, const std::string& boardId, YesNo done) override {
    // Settled at the time of the call; signing in before the answer arrives does not change it.
    bool ok = signedIn_;
    if (ok) {
      json state = ReadObject(DataFile("game_services.json"));
      json& best = state["scores"][boardId];
      // Keeps the highest score: with 120 stored, 90 changes nothing and 150 replaces it. A new
      // board's entry is null, not an integer, so its first score is stored whatever its value.
      if (!best.is_number_integer() || best.get<int64_t>() < score) best = score;
      WriteWhole(DataFile("game_services.json"), state.dump(2));
    }
    Platform::Answer(kAnswerFrames, [done, ok] {
      if (done) done(ok);
    });
  }
  void ReportProgress(const std::string& achievementId, double percent, YesNo done) override {
    bool ok = signedIn_;
    if (ok) {
      json state = ReadObject(DataFile("game_services.json"));
      json& progress = state["progress"][achievementId];
      // Progress only rises: after 60 percent, a report of 40 leaves 60 in place.
      if (!progress.is_number() || progress.get<double>() < percent) progress = percent;
      WriteWhole(DataFile("game_services.json"), state.dump(2));
    }
    Platform::Answer(kAnswerFrames, [done, ok] {
      if (done) done(ok);
    });
  }
  void ShowLeaderboardView() override {
    json state = ReadObject(DataFile("game_services.json"));
    std::string body = "No score yet";
    if (state.contains("scores") && state["scores"].is_object()) {
      // Shows one figure, the best over all boards. Starting at -1 lets a score of 0 count while
      // an empty table keeps the "No score yet" text.
      int64_t best = -1;
      for (const auto& [board, value] : state["scores"].items())
        if (value.is_number_integer()) best = std::max(best, value.get<int64_t>());
      if (best >= 0) body = "1. You: " + std::to_string(best);
    }
    ShowPage("LocalLeaderboard", "LEADERBOARD", body, Color(0.12f, 0.14f, 0.26f, 0.96f), nullptr);
  }
  void ShowAchievementsView() override {
    json state = ReadObject(DataFile("game_services.json"));
    // An achievement counts from 100 percent up: stored values of 40, 100 and 120 give 2 unlocked.
    int unlocked = 0;
    if (state.contains("progress") && state["progress"].is_object())
      for (const auto& [id, value] : state["progress"].items())
        if (value.is_number() && value.get<double>() >= 100.0) ++unlocked;
    ShowPage("LocalAchievements", "ACHIEVEMENTS", std::to_string(unlocked) + " unlocked",
             Color(0.12f, 0.14f, 0.26f, 0.96f), nullptr);
  }

 private:
  bool signs_;
  bool signedIn_ = false;
};

// The cases follow the order of the alternatives in MetricValue. Reordering them there without
// changing this switch makes std::get throw. The type name goes out beside the value because JSON
// has a single number type.
json MetricJson(const MetricValue& value, std::string& type) {
  switch (value.index()) {
    case 0: type = "text"; return std::get<std::string>(value);
    case 1: type = "int"; return std::get<int>(value);
    case 2: type = "bool"; return std::get<bool>(value);
    default: {
      type = "float";
      // The float's own shortest text, so 0.1f is written 0.1 and not as its double widening.
      float f = std::get<float>(value);
      // The shortest form of a float needs about 15 characters at most. to_chars writes no
      // terminator, so the end pointer marks where the text stops. An infinity or NaN is written
      // to the file as null.
      char text[32];
      auto end = std::to_chars(text, text + sizeof text, f).ptr;
      double d = 0;
      std::from_chars(text, end, d);
      return d;
    }
  }
}

class LocalAnalytics : public AnalyticsPort {
 public:
  void Initialise() override {}
  void Deliver(const std::string& eventName, const MetricParams& params) override {
    fs::path path = DataFile("analytics.jsonl");
    if (path.empty()) return;  // no data folder: nowhere to keep them
    // An array of small objects keeps the parameters in the order they are walked, where a JSON
    // object here would sort them by key.
    json params_ = json::array();
    for (const auto& [key, value] : params) {
      std::string type;
      json v = MetricJson(value, type);
      params_.push_back({{"key", key}, {"type", type}, {"value", v}});
    }
    json line = {{"event", eventName}, {"params", params_}};
    // A failure to make the folder is not tested here; the stream then fails to open and the check
    // after the write reports it.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << line.dump() << '\n';
    // A stream that never opened fails this test too, so it covers opening, writing and flushing
    // in one place.
    if (!out.flush()) throw std::runtime_error("cannot append to " + path.string());
  }
};

class LocalBridge : public CompanionBridgePort {
 public:
  LocalBridge(LocalProfile::Permission permission, bool shareFails)
      : permission_(permission), shareFails_(shareFails) {}
  BridgeClass FindClass(const std::string& className) override {
    if (className != kPermissionClass && className != kShareClass)
      throw BridgeError("no companion class " + className);
    // Handles start at 1 and are not reused, so 0 is never handed out and a released handle stays
    // unknown to CallStatic. Asking twice for one class gives two handles, each released on its
    // own.
    BridgeClass handle = ++lastHandle_;
    open_[handle] = className;
    return handle;
  }
  BridgeValue CallStatic(BridgeClass cls, const std::string& method, const std::vector<std::string>& args) override {
    auto it = open_.find(cls);
    if (it == open_.end()) throw BridgeError("companion call through a released class handle");
    const std::string& name = it->second;
    if (name == kPermissionClass && args.size() == 1) {
      const std::string& permission = args[0];
      if (method == "hasPermission") return granted_.count(permission) > 0;
      // Stays false until the permission has been requested: under deniedForever the first query
      // gives false, and the same query after a request gives true.
      if (method == "isPermissionDeniedForever")
        return permission_ == LocalProfile::Permission::DeniedForever && asked_.count(permission) > 0;
      if (method == "requestPermission") {
        asked_.insert(permission);
        // Granted is the starting answer; the two denial settings replace it.
        const char* answer = "_OnPermissionGranted";
        if (permission_ == LocalProfile::Permission::DeniedOnce) answer = "_OnPermissionDeniedOnce";
        if (permission_ == LocalProfile::Permission::DeniedForever) answer = "_OnPermissionDeniedForever";
        if (permission_ == LocalProfile::Permission::Granted) granted_.insert(permission);
        // The outcome travels as a message a frame later, not as the return value, which is empty.
        // `granted_` is already updated, so hasPermission agrees with the message when it arrives.
        SendCompanionAnswer(kAnswerFrames, "NativeActivity", answer, permission);
        return {};
      }
    }
    // Only the third argument, the Base64 picture, is used; the other two are accepted and
    // ignored.
    if (name == kShareClass && method == "shareImage" && args.size() == 3) return Share(args[2]);
    // Also reached by a known method called with the wrong number of arguments.
    throw BridgeError("companion class " + name + " has no method " + method + " for " +
                      std::to_string(args.size()) + " argument(s)");
  }
  void ReleaseClass(BridgeClass cls) override { open_.erase(cls); }

 private:
  std::string Share(const std::string& base64) {
    if (shareFails_) throw BridgeError("the share was refused (platform profile)");
    std::vector<uint8_t> png;
    // Text that decodes to no bytes at all is refused along with malformed text.
    if (!DecodeBase64(base64, png) || png.empty()) throw BridgeError("the shared picture is not Base64");
    fs::path folder = DataFile("shared");
    if (folder.empty()) throw BridgeError("no data folder to save the shared picture in");
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::path path;
    // The counter starts afresh with each run, so names already on disk are stepped over: with
    // share-1 and share-2 there, the first picture of a new run becomes share-3.
    do {
      path = folder / ("share-" + std::to_string(++shares_) + ".png");
    } while (fs::exists(path, ec));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out.flush()) throw BridgeError("cannot write " + path.string());
    Log::Info("shared picture saved to " + path.string());
    return "saved";
  }

  LocalProfile::Permission permission_;
  bool shareFails_;
  std::map<BridgeClass, std::string> open_;
  BridgeClass lastHandle_ = 0;
  std::set<std::string> granted_, asked_;
  int shares_ = 0;
};

class LocalApplication : public ApplicationPort {
 public:
  explicit LocalApplication(Reachability reachability) : reachability_(reachability) {}
  Reachability InternetReachability() const override { return reachability_; }
  // A profile without reachability has no internet either; otherwise the real page is asked.
  bool ProbeInternet() override { return reachability_ != Reachability::NotReachable && ProbeWebPage(); }
  std::string PlatformName() const override {
#if VESKO_HAS_RENDER
    return SDL_GetPlatform();
#else
    return "desktop";
#endif
  }
  std::string ApplicationId() const override { return kApplicationId; }
  bool OpenUrl(const std::string& url) override {
#if VESKO_HAS_RENDER
    // SDL hands the address to the desktop's opener as one argument; no shell sees it.
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log::Warning(std::string("cannot open the address: ") + SDL_GetError());
#else
    Log::Warning("this build cannot open addresses");
#endif
    return false;
  }
  void Quit() override { engine::Application::Quit(); }

 private:
  Reachability reachability_;
};

class LocalCapture : public ScreenCapturePort {
 public:
  explicit LocalCapture(std::function<Picture()> frames) : frames_(std::move(frames)) {}
  // Without a frame source the result is a default Picture instead of a call through an empty
  // function, which would throw.
  Picture CaptureFrame() override { return frames_ ? frames_() : Picture{}; }

 private:
  std::function<Picture()> frames_;
};

// ---- the profile ----

template <class E>
bool ReadChoice(const json& value, const std::string& key, const std::vector<std::pair<const char*, E>>& choices,
                E& out, std::string& error) {
  // Names match exactly, case included. A value that is no string and an unknown name both end in
  // the same error, which lists the choices, and `out` keeps its value.
  if (value.is_string())
    for (const auto& [name, choice] : choices)
      if (value.get<std::string>() == name) {
        out = choice;
        return true;
      }
  std::string names;
  for (const auto& [name, choice] : choices) names += std::string(names.empty() ? "" : ", ") + "\"" + name + "\"";
  error = "key \"" + key + "\" takes one of " + names + ", not " + value.dump();
  return false;
}

}  // namespace

bool LocalProfile::Parse(const std::string& text, LocalProfile& profile, std::string& error) {
  // The last argument lets the profile contain comments, which plain JSON does not allow.
  json root = json::parse(text, nullptr, false, true);
  if (root.is_discarded()) {
    error = "not valid JSON";
    return false;
  }
  if (!root.is_object()) {
    error = "the profile must be a JSON object";
    return false;
  }
  // Filled in on the side, starting from the defaults, so keys left out keep them and a profile
  // that fails halfway leaves the caller's untouched.
  LocalProfile p;
  for (const auto& [key, value] : root.items()) {
    // Structured bindings cannot be captured by name before C++20, hence the references made in
    // the capture list.
    auto flag = [&, &key = key, &value = value](bool& out) {
      if (!value.is_boolean()) {
        error = "key \"" + key + "\" takes true or false, not " + value.dump();
        return false;
      }
      out = value.get<bool>();
      return true;
    };
    bool ok = true;
    if (key == "signIn") ok = flag(p.signIn);
    else if (key == "shareFails") ok = flag(p.shareFails);
    else if (key == "consent") ok = flag(p.consent);
    else if (key == "advertsLoad") ok = flag(p.advertsLoad);
    else if (key == "rewardedGrants") ok = flag(p.rewardedGrants);
    else if (key == "storeAvailable") ok = flag(p.storeAvailable);
    else if (key == "advertsShow") ok = flag(p.advertsShow);
    else if (key == "permission")
      ok = ReadChoice<Permission>(value, key,
                                  {{"granted", Permission::Granted},
                                   {"deniedOnce", Permission::DeniedOnce},
                                   {"deniedForever", Permission::DeniedForever}},
                                  p.permission, error);
    else if (key == "reachability")
      ok = ReadChoice<Reachability>(value, key,
                                    {{"localNetwork", Reachability::ViaLocalNetwork},
                                     {"carrier", Reachability::ViaCarrierData},
                                     {"none", Reachability::NotReachable}},
                                    p.reachability, error);
    else if (key == "purchases")
      ok = ReadChoice<Purchases>(
          value, key,
          {{"approved", Purchases::Approved}, {"declined", Purchases::Declined}, {"never", Purchases::Never}},
          p.purchases, error);
    else {
      // Refusing unknown keys makes a misspelt one show up at once instead of quietly leaving the
      // default in force.
      error = "unknown key \"" + key + "\"";
      return false;
    }
    if (!ok) return false;
  }
  profile = p;
  return true;
}

bool LocalProfile::Load(const std::string& path, LocalProfile& profile, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read '" + path + "'";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (!Parse(text.str(), profile, error)) {
    // Puts the file's name before Parse's message, so the reader knows which profile to mend.
    error = "'" + path + "': " + error;
    return false;
  }
  return true;
}

// The ports copy what they need, so the profile need not outlive the call, and changing it later
// has no effect until this is called again.
void UseLocalPlatform(const LocalProfile& profile, std::function<Picture()> frames) {
  PlatformPorts ports;
  ports.consent = std::make_unique<LocalConsent>(profile.consent);
  ports.adNetwork = std::make_unique<LocalAdNetwork>(profile.advertsLoad, profile.rewardedGrants, profile.advertsShow);
  ports.store = std::make_unique<LocalStore>(profile.storeAvailable, profile.purchases);
  ports.gameServices = std::make_unique<LocalGameServices>(profile.signIn);
  ports.analytics = std::make_unique<LocalAnalytics>();
  ports.bridge = std::make_unique<LocalBridge>(profile.permission, profile.shareFails);
  ports.application = std::make_unique<LocalApplication>(profile.reachability);
  ports.capture = std::make_unique<LocalCapture>(std::move(frames));
  Platform::Install(std::move(ports));
}

}  // namespace engine
