#pragma once
// Scripted fakes of every port, for tests. Every call is recorded with its arguments. Each answer comes
// from a script: the answers queued for the next calls, then a standing answer (or none: never
// answered), delivered `frames` frames later by the engine, never inside the request. Tests can also
// inject answers nobody asked for, repeat one, or send a wrong one.
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/ports.h"

namespace engine {

struct PlatformCall {
  std::string port;  // "consent", "adverts", "store", "gameServices", "analytics", "bridge", "application", "capture"
  std::string operation;
  std::vector<std::string> args;
};

template <class T>
struct AnswerScript {
  std::deque<std::optional<T>> next;  // for the next calls, in order; an empty entry is never answered
  std::optional<T> otherwise;         // once `next` has run out; empty: never answered
  int frames = 1;                     // frames from the request to its answer (at least 1)

  std::optional<T> Take() {
    if (next.empty()) return otherwise;
    std::optional<T> value = next.front();
    next.pop_front();
    return value;
  }
};

class ScriptedPlatform {
 public:
  // Installs fresh fakes as the platform's ports; they live until the next Install.
  static ScriptedPlatform& Use();
  // The fakes installed by the last Use().
  static ScriptedPlatform& Current();

  std::vector<PlatformCall> calls;
  // The calls to one port's operation, in order.
  std::vector<PlatformCall> CallsTo(const std::string& port, const std::string& operation) const;

  // consent: the error texts of the two requests ("" for none), and whether adverts may be requested
  AnswerScript<std::string> consentInfo, consentForm;
  bool canRequestAds = true;

  // adverts: a failed load answers `advertLoadError`. `advertShown` is how a full-screen advert ends:
  // Rewarded reports Opened, Rewarded, Closed; Closed reports Opened, Closed; ShowFailed only that.
  AnswerScript<bool> advertInitialise, advertLoad;
  std::string advertLoadError = "no fill (scripted)";
  AnswerScript<AdReport> advertShown;
  std::set<AdFormat> readyAdverts;

  // store: products are available once registered unless listed as unavailable; `storeReceipts` are
  // the owned-once products the store holds receipts for.
  AnswerScript<std::pair<bool, std::string>> storeInitialise, purchase;
  AnswerScript<std::vector<std::string>> restore;
  std::vector<std::string> registeredProducts;
  std::set<std::string> unavailableProducts, storeReceipts;

  // game services: `signedIn` is what the platform reports; a yes answer to a sign-in sets it.
  bool signedIn = false;
  AnswerScript<bool> signIn, scoreReport, progressReport;
  // The latest sign-in callback, for a test that repeats an answer.
  YesNo lastSignIn;

  // analytics: the delivered events, in order; a throwing delivery delivers nothing.
  struct Delivered {
    std::string name;
    MetricParams params;
  };
  std::vector<Delivered> events;
  bool initialised = false;
  bool deliveryThrows = false;
  // Called at each delivery, before the event is kept (a test's own record).
  std::function<void(const std::string& name, const MetricParams& params)> onDelivery;
  std::vector<const Delivered*> EventsNamed(const std::string& name) const;

  // bridge: classes that exist; the answer of each "Class.method" (a missing one throws, as an
  // unknown method does); the handles still open.
  std::set<std::string> bridgeClasses = {"quorvane.nativeactivity.Permission", "quorvane.nativeactivity.NativeShare"};
  std::map<std::string, BridgeValue> bridgeResults = {
      {"quorvane.nativeactivity.Permission.hasPermission", false},
      {"quorvane.nativeactivity.Permission.isPermissionDeniedForever", false},
      {"quorvane.nativeactivity.Permission.requestPermission", std::monostate{}},
      {"quorvane.nativeactivity.NativeShare.shareImage", std::string("ok")}};
  std::set<std::string> bridgeFailures;  // "Class.method" entries that throw BridgeError
  // The answer message to a permission request ("_OnPermissionGranted" ...), sent to "NativeActivity"
  // with the requested permission's text.
  AnswerScript<std::string> permissionAnswer;
  std::set<BridgeClass> openClasses;
  // Sends a companion answer as the host would, `frames` frames from now.
  void InjectCompanionAnswer(const std::string& method, const std::string& text, int frames = 1);

  // application
  Reachability reachability = Reachability::ViaLocalNetwork;
  bool openUrlWorks = true;
  bool internetProbe = true;  // what the page request answers

  // capture: what CaptureFrame returns
  Picture frame;
};

}  // namespace engine
