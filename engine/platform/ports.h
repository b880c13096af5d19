#pragma once
// The game's only ways out of the process: one port per outward service. Each port has a local
// stand-in that a desktop player can live with (local_platform.h) and a scripted fake for tests
// (scripted_platform.h); `Platform` holds the ones in use.
//
// Answers never arrive inside the request: a port that answers later hands its callback to
// Platform::Answer, and the engine delivers it on the main thread, at the start of a later frame
// (before input and the components' per-frame work), at least one frame after the request.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/message.h"

namespace engine {

// A picture of 8-bit RGB pixels without alpha, the top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  bool empty() const { return width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3; }
};

// PNG file bytes of `picture`; empty when it holds no pixels.
std::vector<uint8_t> EncodePng(const Picture& picture);
// Standard Base64 (standard alphabet, "=" padding, no line breaks).
std::string EncodeBase64(const std::vector<uint8_t>& bytes);
// The bytes of a standard padded Base64 text; false for anything else.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& bytes);

// ---- consent ----
class ConsentPort {
 public:
  virtual ~ConsentPort() = default;
  // `done(error)` later; the error's text, or empty when there was none.
  using Done = std::function<void(const std::string& error)>;
  // Brings what the user agreed to up to date.
  virtual void UpdateConsentInfo(Done done) = 0;
  // Shows the consent form when the user still has to answer one.
  virtual void LoadAndShowFormIfRequired(Done done) = 0;
  // Whether adverts may be requested, as the user answered.
  virtual bool CanRequestAds() const = 0;
};

// ---- advert mediation ----
enum class AdFormat { Banner, Interstitial, Rewarded };
const char* AdFormatName(AdFormat format);

// What a full-screen advert reports while it is up, each once, in this order: Opened, Clicked (when the
// user follows it), Rewarded (a rewarded advert watched to its end), Closed; or ShowFailed alone.
enum class AdReport { Opened, ShowFailed, Clicked, Rewarded, Closed };
const char* AdReportName(AdReport report);

class AdNetworkPort {
 public:
  virtual ~AdNetworkPort() = default;
  // The app key is a setting of the data and is never logged. Once initialised, the network keeps a
  // rewarded advert loaded by itself (again after each one shown).
  virtual void Initialise(const std::string& appKey, YesNo done) = 0;
  // A diagnostic of the integration; it writes its findings to the log.
  virtual void ValidateIntegration() = 0;
  // `done(loaded, error)` once an advert of the format is ready, or failed to load (with why).
  using Loaded = std::function<void(bool loaded, const std::string& error)>;
  virtual void Load(AdFormat format, Loaded done) = 0;
  virtual bool IsReady(AdFormat format) const = 0;
  // A banner is shown once loaded and stays up until hidden; it reports nothing. A full-screen advert
  // is used up whatever happens and reports through `report`.
  virtual void Show(AdFormat format, std::function<void(AdReport)> report) = 0;
  virtual void Hide(AdFormat format) = 0;
  // The application went to the background (true) or came back.
  virtual void SetPaused(bool paused) = 0;
};

// ---- the platform store ----
struct StoreProduct {
  std::string id;
  bool consumable = false;
};

class StorePort {
 public:
  virtual ~StorePort() = default;
  using Done = std::function<void(bool ok, const std::string& detail)>;
  // `done(ok, reason)`: the store is reachable and knows the products. A failure's reason is the name of
  // what went wrong, followed by ": " and the store's own message when it gives one.
  virtual void Initialise(const std::vector<StoreProduct>& products, Done done) = 0;
  // Whether the product was registered and can be bought now (false before initialisation).
  virtual bool IsAvailable(const std::string& productId) const = 0;
  // Whether the store holds a receipt for the owned-once product: bought in this run or an earlier one.
  virtual bool HasReceipt(const std::string& productId) const = 0;
  // `done(ok, receipt or the failure's reason name)`; a store may also never answer.
  virtual void Purchase(const std::string& productId, Done done) = 0;
  // `done(owned ids)`: the products bought once and kept.
  virtual void Restore(std::function<void(const std::vector<std::string>& owned)> done) = 0;
};

// ---- game services ----
class GameServicesPort {
 public:
  virtual ~GameServicesPort() = default;
  virtual bool IsSignedIn() const = 0;
  virtual void SignIn(YesNo done) = 0;
  virtual void ReportScore(int64_t score, const std::string& boardId, YesNo done) = 0;
  virtual void ReportProgress(const std::string& achievementId, double percent, YesNo done) = 0;
  virtual void ShowLeaderboardView() = 0;
  virtual void ShowAchievementsView() = 0;
};

// ---- analytics delivery ----
using MetricValue = std::variant<std::string, int, bool, float>;
// In the order the parameters were added.
using MetricParams = std::vector<std::pair<std::string, MetricValue>>;

class AnalyticsPort {
 public:
  virtual ~AnalyticsPort() = default;
  virtual void Initialise() = 0;
  // May throw; the caller decides what a failed delivery means.
  virtual void Deliver(const std::string& eventName, const MetricParams& params) = 0;
};

// ---- the companion bridge: static methods of named classes in the host application ----
using BridgeClass = int;  // 0 is no class
using BridgeValue = std::variant<std::monostate, bool, std::string>;

struct BridgeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CompanionBridgePort {
 public:
  virtual ~CompanionBridgePort() = default;
  // A handle that must be released; throws BridgeError for a class the host does not have.
  virtual BridgeClass FindClass(const std::string& className) = 0;
  // Throws BridgeError when the call fails (unknown method, the host's own failure, a released handle).
  virtual BridgeValue CallStatic(BridgeClass cls, const std::string& method, const std::vector<std::string>& args) = 0;
  virtual void ReleaseClass(BridgeClass cls) = 0;
};

// The host's answers come back as messages by method name, with one text, to the live scene object of
// that name; nothing happens when there is none. Delivered through Platform::Answer.
void SendCompanionAnswer(int frames, const std::string& objectName, const std::string& method,
                         const std::string& text);

// ---- the application around the game ----
enum class Reachability { NotReachable, ViaCarrierData, ViaLocalNetwork };

class ApplicationPort {
 public:
  virtual ~ApplicationPort() = default;
  virtual Reachability InternetReachability() const = 0;
  // One blocking request for a public page: true when a reply starts to arrive.
  virtual bool ProbeInternet() = 0;
  virtual std::string PlatformName() const = 0;
  virtual std::string ApplicationId() const = 0;
  // Hands the address to the system; false when it could not.
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual void Quit() = 0;
};

// ---- screen capture ----
class ScreenCapturePort {
 public:
  virtual ~ScreenCapturePort() = default;
  // The frame drawn last, before it is shown, the top row first; empty when nothing was drawn.
  virtual Picture CaptureFrame() = 0;
};

struct PlatformPorts {
  std::unique_ptr<ConsentPort> consent;
  std::unique_ptr<AdNetworkPort> adNetwork;
  std::unique_ptr<StorePort> store;
  std::unique_ptr<GameServicesPort> gameServices;
  std::unique_ptr<AnalyticsPort> analytics;
  std::unique_ptr<CompanionBridgePort> bridge;
  std::unique_ptr<ApplicationPort> application;
  std::unique_ptr<ScreenCapturePort> capture;
};

class Platform {
 public:
  // The ports in use. Until something is installed, the local stand-ins with the default profile and
  // no data folder serve.
  static ConsentPort& Consent();
  static AdNetworkPort& AdNetwork();
  static StorePort& Store();
  static GameServicesPort& GameServices();
  static AnalyticsPort& Analytics();
  static CompanionBridgePort& Bridge();
  static ApplicationPort& Application();
  static ScreenCapturePort& Capture();

  // Replaces every port (a missing one becomes the local stand-in) and drops the answers still queued.
  static void Install(PlatformPorts ports);

  // The folder the stand-ins keep their files in (the preferences' folder); empty keeps nothing on disk.
  static void SetDataFolder(const std::filesystem::path& folder);
  static const std::filesystem::path& DataFolder();

  // Runs `answer` on the main thread at the start of the frame `frames` (at least 1) after this one.
  static void Answer(int frames, std::function<void()> answer);
  // The engine's step: runs the answers that are due, in the order they were queued; one that throws
  // is logged and the rest still run.
  static void DeliverDueAnswers();
  static size_t PendingAnswers();
};

}  // namespace engine
