/*
 * Fakes the platform's ports over one shared ScriptedPlatform: the fakes write requests into its
 * call list and take their answers, flags and sets from it. A request is recorded first, then
 * takes its scripted answer, which Platform::Answer delivers later through the caller's callback.
 * State changes are split between the two moments, so a test sees some effects at the request and
 * others only at the answer. Use() must build the shared object before the fakes, because they
 * keep a reference to it.
 */
#include "engine/platform/scripted_platform.h"

#include <memory>

namespace engine {

namespace {

// Empty until the first Use(). Being a function-local static, it is built on first call and does
// not depend on the start-up order of other files.
std::unique_ptr<ScriptedPlatform>& Slot() {
  static std::unique_ptr<ScriptedPlatform> current;
  return current;
}

// The case numbers follow the order of MetricValue's alternatives, so reordering that variant
// makes std::get throw here. Floats get std::to_string's six decimals: 0.5f becomes "0.500000".
std::string Text(const MetricValue& v) {
  switch (v.index()) {
    case 0: return std::get<std::string>(v);
    case 1: return std::to_string(std::get<int>(v));
    case 2: return std::get<bool>(v) ? "true" : "false";
    default: return std::to_string(std::get<float>(v));
  }
}

// Queues the script's next answer, if it has one, for `deliver`.
template <class T, class F>
void AnswerLater(AnswerScript<T>& script, F deliver) {
  // Taken at the request, not at delivery, so queued answers match requests in call order. An
  // empty entry uses up its turn and queues nothing.
  std::optional<T> value = script.Take();
  if (!value) return;
  // The closure holds its own copy of the value, so a test may change the script before the answer
  // arrives.
  Platform::Answer(script.frames, [deliver, v = *value] { deliver(v); });
}

struct Base {
  explicit Base(ScriptedPlatform& p) : fake(p) {}
  void Record(const char* port, const char* operation, std::vector<std::string> args = {}) {
    fake.calls.push_back({port, operation, std::move(args)});
  }
  ScriptedPlatform& fake;
};

struct FakeConsent : ConsentPort, Base {
  using Base::Base;
  void UpdateConsentInfo(Done done) override {
    Record("consent", "UpdateConsentInfo");
    AnswerLater(fake.consentInfo, [done](const std::string& error) { done(error); });
  }
  void LoadAndShowFormIfRequired(Done done) override {
    Record("consent", "LoadAndShowFormIfRequired");
    AnswerLater(fake.consentForm, [done](const std::string& error) { done(error); });
  }
  bool CanRequestAds() const override { return fake.canRequestAds; }
};

struct FakeAdNetwork : AdNetworkPort, Base {
  using Base::Base;
  void Initialise(const std::string&, YesNo done) override {
    Record("adverts", "Initialise");  // the key is a secret: not even the fake keeps it
    AnswerLater(fake.advertInitialise, [done](bool v) { done(v); });
  }
  void ValidateIntegration() override { Record("adverts", "ValidateIntegration"); }
  void Load(AdFormat format, Loaded done) override {
    Record("adverts", "Load", {AdFormatName(format)});
    // An advert becomes ready when the answer arrives, not when the load is asked for, and before
    // `done` runs, so the callback already sees IsReady return true. A failed load leaves an
    // earlier ready advert in place. The error text is read at delivery.
    AnswerLater(fake.advertLoad, [this, format, done](bool v) {
      if (v) fake.readyAdverts.insert(format);
      if (done) done(v, v ? "" : fake.advertLoadError);
    });
  }
  bool IsReady(AdFormat format) const override { return fake.readyAdverts.count(format) > 0; }
  void Show(AdFormat format, std::function<void(AdReport)> report) override {
    Record("adverts", "Show", {AdFormatName(format)});
    // A banner has no ending to report: it stays ready and takes no entry from `advertShown`.
    if (format == AdFormat::Banner) return;
    // The advert is used up at the request, even if the script goes on to answer ShowFailed;
    // IsReady needs another successful load.
    fake.readyAdverts.erase(format);
    // One scripted ending expands into the whole run of reports within a single delivery: Clicked
    // gives Opened, Clicked, Closed.
    AnswerLater(fake.advertShown, [report](AdReport end) {
      if (!report) return;
      if (end == AdReport::ShowFailed) {
        report(AdReport::ShowFailed);
        return;
      }
      report(AdReport::Opened);
      if (end == AdReport::Clicked) report(AdReport::Clicked);
      if (end == AdReport::Rewarded) report(AdReport::Rewarded);
      report(AdReport::Closed);
    });
  }
  void Hide(AdFormat format) override { Record("adverts", "Hide", {AdFormatName(format)}); }
  void SetPaused(bool paused) override { Record("adverts", "SetPaused", {paused ? "true" : "false"}); }
};

struct FakeStore : StorePort, Base {
  using Base::Base;
  void Initialise(const std::vector<StoreProduct>& products, Done done) override {
    std::vector<std::string> ids;
    for (const StoreProduct& p : products) ids.push_back(p.id);
    Record("store", "Initialise", ids);
    // Replaces the earlier list at once, whatever the scripted answer says, so IsAvailable can be
    // true before `done` is called or after a failed start.
    fake.registeredProducts = ids;
    AnswerLater(fake.storeInitialise, [done](const std::pair<bool, std::string>& v) { done(v.first, v.second); });
  }
  bool IsAvailable(const std::string& productId) const override {
    for (const std::string& id : fake.registeredProducts)
      if (id == productId) return fake.unavailableProducts.count(productId) == 0;
    return false;
  }
  bool HasReceipt(const std::string& productId) const override { return fake.storeReceipts.count(productId) > 0; }
  // A successful answer adds nothing to `storeReceipts`; a test that expects HasReceipt to turn
  // true must fill that set itself.
  void Purchase(const std::string& productId, Done done) override {
    Record("store", "Purchase", {productId});
    AnswerLater(fake.purchase, [done](const std::pair<bool, std::string>& v) { done(v.first, v.second); });
  }
  void Restore(std::function<void(const std::vector<std::string>&)> done) override {
    Record("store", "Restore");
    AnswerLater(fake.restore, [done](const std::vector<std::string>& v) { done(v); });
  }
};

struct FakeGameServices : GameServicesPort, Base {
  using Base::Base;
  bool IsSignedIn() const override { return fake.signedIn; }
  void SignIn(YesNo done) override {
    Record("gameServices", "SignIn");
    // Kept even when no answer is scripted, so a test can answer by hand. Calling it directly
    // skips the closure below and leaves `signedIn` unchanged.
    fake.lastSignIn = done;
    AnswerLater(fake.signIn, [this, done](bool v) {
      // Set before `done`, so the callback sees the new state. A no answer does not sign anyone
      // out.
      if (v) fake.signedIn = true;
      if (done) done(v);
    });
  }
  void ReportScore(int64_t score, const std::string& boardId, YesNo done) override {
    Record("gameServices", "ReportScore", {std::to_string(score), boardId});
    AnswerLater(fake.scoreReport, [done](bool v) {
      if (done) done(v);
    });
  }
  void ReportProgress(const std::string& achievementId, double percent, YesNo done) override {
    char text[32];
    // One decimal keeps the recorded text predictable: 33.333 is recorded as "33.3".
    std::snprintf(text, sizeof text, "%.1f", percent);
    Record("gameServices", "ReportProgress", {achievementId, text});
    AnswerLater(fake.progressReport, [done](bool v) {
      if (done) done(v);
    });
  }
  void ShowLeaderboardView() override { Record("gameServices", "ShowLeaderboardView"); }
  void ShowAchievementsView() override { Record("gameServices", "ShowAchievementsView"); }
};

struct FakeAnalytics : AnalyticsPort, Base {
  using Base::Base;
  void Initialise() override {
    Record("analytics", "Initialise");
    fake.initialised = true;
  }
  void Deliver(const std::string& eventName, const MetricParams& params) override {
    // The event name comes first, then one "key=value" text for each parameter, such as
    // "score=12".
    std::vector<std::string> args{eventName};
    for (const auto& [key, value] : params) args.push_back(key + "=" + Text(value));
    Record("analytics", "Deliver", args);
    // The call is already recorded here, so a throwing delivery shows up in `calls` but not in
    // `events`. An exception from `onDelivery` has the same effect.
    if (fake.deliveryThrows) throw std::runtime_error("analytics delivery failed (scripted)");
    if (fake.onDelivery) fake.onDelivery(eventName, params);
    fake.events.push_back({eventName, params});
  }
};

struct FakeBridge : CompanionBridgePort, Base {
  using Base::Base;
  BridgeClass FindClass(const std::string& className) override {
    Record("bridge", "FindClass", {className});
    if (!fake.bridgeClasses.count(className)) throw BridgeError("no companion class " + className);
    // Handles count up from 1 and are not reused, so looking up the same class twice gives two
    // handles, each released on its own.
    BridgeClass handle = ++lastHandle;
    fake.openClasses.insert(handle);
    names[handle] = className;
    return handle;
  }
  BridgeValue CallStatic(BridgeClass cls, const std::string& method, const std::vector<std::string>& args) override {
    // The count check keeps operator[] from adding an unknown handle to `names`; such a handle is
    // recorded as "?".
    std::vector<std::string> recorded{names.count(cls) ? names[cls] : "?", method};
    recorded.insert(recorded.end(), args.begin(), args.end());
    Record("bridge", "CallStatic", recorded);
    // The order of the checks decides which error a test sees: a released handle first, then a
    // scripted failure, which wins over a result for the same key, then an unknown method.
    if (!fake.openClasses.count(cls)) throw BridgeError("companion call through a released class handle");
    const std::string key = names[cls] + "." + method;
    if (fake.bridgeFailures.count(key)) throw BridgeError(key + " failed (scripted)");
    auto it = fake.bridgeResults.find(key);
    if (it == fake.bridgeResults.end()) throw BridgeError("no companion method " + key);
    // The permission's outcome travels as a separate message, apart from the value returned below.
    // Calls that threw above take no entry from `permissionAnswer`.
    if (key == "quorvane.nativeactivity.Permission.requestPermission" && !args.empty()) {
      std::optional<std::string> answer = fake.permissionAnswer.Take();
      if (answer) SendCompanionAnswer(fake.permissionAnswer.frames, "NativeActivity", *answer, args[0]);
    }
    return it->second;
  }
  void ReleaseClass(BridgeClass cls) override {
    Record("bridge", "ReleaseClass", {names.count(cls) ? names[cls] : "?"});
    fake.openClasses.erase(cls);
  }
  BridgeClass lastHandle = 0;
  // Entries outlive ReleaseClass, so a call through a released handle is still recorded under its
  // class name.
  std::map<BridgeClass, std::string> names;
};

struct FakeApplication : ApplicationPort, Base {
  using Base::Base;
  Reachability InternetReachability() const override { return fake.reachability; }
  bool ProbeInternet() override {
    Record("application", "ProbeInternet");
    return fake.internetProbe;
  }
  std::string PlatformName() const override { return "scripted"; }
  std::string ApplicationId() const override { return "com.quorvane.tralox.vesko"; }
  bool OpenUrl(const std::string& url) override {
    Record("application", "OpenUrl", {url});
    return fake.openUrlWorks;
  }
  // Only recorded: the test's process carries on.
  void Quit() override { Record("application", "Quit"); }
};

struct FakeCapture : ScreenCapturePort, Base {
  using Base::Base;
  Picture CaptureFrame() override {
    Record("capture", "CaptureFrame");
    return fake.frame;
  }
};

}  // namespace

ScriptedPlatform& ScriptedPlatform::Use() {
  auto& slot = Slot();
  // Destroys the previous ScriptedPlatform, so references from an earlier Use() or Current()
  // dangle after this.
  slot = std::make_unique<ScriptedPlatform>();
  ScriptedPlatform& p = *slot;
  PlatformPorts ports;
  ports.consent = std::make_unique<FakeConsent>(p);
  ports.adNetwork = std::make_unique<FakeAdNetwork>(p);
  ports.store = std::make_unique<FakeStore>(p);
  ports.gameServices = std::make_unique<FakeGameServices>(p);
  ports.analytics = std::make_unique<FakeAnalytics>(p);
  ports.bridge = std::make_unique<FakeBridge>(p);
  ports.application = std::make_unique<FakeApplication>(p);
  ports.capture = std::make_unique<FakeCapture>(p);
  Platform::Install(std::move(ports));
  return p;
}

ScriptedPlatform& ScriptedPlatform::Current() {
  // Before any Use() this installs the fakes itself, replacing whatever ports were in place.
  if (!Slot()) return Use();
  return *Slot();
}

// Returns copies, which stay valid while later calls are added.
std::vector<PlatformCall> ScriptedPlatform::CallsTo(const std::string& port, const std::string& operation) const {
  std::vector<PlatformCall> out;
  for (const PlatformCall& c : calls)
    if (c.port == port && c.operation == operation) out.push_back(c);
  return out;
}

// The pointers lead into `events`; a later delivery may reallocate that vector, so use them before
// more events arrive.
std::vector<const ScriptedPlatform::Delivered*> ScriptedPlatform::EventsNamed(const std::string& name) const {
  std::vector<const Delivered*> out;
  for (const Delivered& e : events)
    if (e.name == name) out.push_back(&e);
  return out;
}

void ScriptedPlatform::InjectCompanionAnswer(const std::string& method, const std::string& text, int frames) {
  SendCompanionAnswer(frames, "NativeActivity", method, text);
}

}  // namespace engine
