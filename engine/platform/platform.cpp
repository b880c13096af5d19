#include <deque>

#include "engine/core/launch.h"
#include "engine/core/log.h"
#include "engine/core/clock.h"
#include "engine/core/world.h"
#include "engine/platform/local_platform.h"
#include "engine/platform/png.h"
#include "engine/platform/ports.h"

namespace engine {

namespace {

struct QueuedAnswer {
  int64_t dueFrame;
  std::function<void()> run;
};

// Everything the platform layer keeps.
struct PlatformState {
  PlatformPorts ports;
  bool installed = false;
  std::filesystem::path dataFolder;
  std::deque<QueuedAnswer> answers;
};

// Built on the first call, so it exists even for a caller that runs during static initialisation.
PlatformState& State() {
  static PlatformState state;
  return state;
}

// The ports in use and the data folder are the caller's settings; answers still due belong to the
// launch that asked.
const LaunchReset kDropAnswers{[] { State().answers.clear(); }};

// Relies on UseLocalPlatform leaving a full set in the state, since the accessors dereference
// their slot without a null check.
PlatformPorts& Ports() {
  PlatformState& s = State();
  if (!s.installed) UseLocalPlatform(LocalProfile{});
  return s.ports;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Picture& picture) {
  std::string png;
  // empty() is also true when rgb does not match width x height x 3, so the encoder never reads
  // past the buffer.
  if (picture.empty() || !EncodePngColours(picture.width, picture.height, 3, picture.rgb.data(), png)) return {};
  return {png.begin(), png.end()};
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One or two bytes are left over. The single byte 0x4D gives v = 0x4D0000, digits 19 and 16,
  // hence "TQ==".
  if (size_t rest = bytes.size() - i; rest > 0) {
    uint32_t v = bytes[i] << 16;
    if (rest == 2) v |= bytes[i + 1] << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool DecodeBase64(const std::string& text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int d[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding counts only in the last two places of the final group; an "=" anywhere else
      // reaches Base64Digit, gets -1 and fails the text. On failure `bytes` may still hold the
      // groups decoded before.
      if (c == '=' && last && k >= 2) {
        d[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return false;  // a digit after padding
      d[k] = Base64Digit(c);
      if (d[k] < 0) return false;
    }
    uint32_t v = (d[0] << 18) | (d[1] << 12) | (d[2] << 6) | d[3];
    bytes.push_back(static_cast<uint8_t>(v >> 16));
    // Each "=" stands for one byte fewer: "TQ==" has two and yields only 0x4D.
    if (padding < 2) bytes.push_back(static_cast<uint8_t>(v >> 8));
    if (padding < 1) bytes.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

const char* AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
  }
  return "?";
}

const char* AdReportName(AdReport report) {
  switch (report) {
    case AdReport::Opened: return "opened";
    case AdReport::ShowFailed: return "show failed";
    case AdReport::Clicked: return "clicked";
    case AdReport::Rewarded: return "rewarded";
    case AdReport::Closed: return "closed";
  }
  return "?";
}

void SendCompanionAnswer(int frames, const std::string& objectName, const std::string& method,
                         const std::string& text) {
  // The strings are captured by value because the caller's may be gone by delivery. The object is
  // looked up only then, so one created in the meantime is found.
  Platform::Answer(frames, [objectName, method, text] {
    if (GameObject* target = World::Get().FindObject(objectName)) target->Send(method, text);
  });
}

ConsentPort& Platform::Consent() { return *Ports().consent; }
AdNetworkPort& Platform::AdNetwork() { return *Ports().adNetwork; }
StorePort& Platform::Store() { return *Ports().store; }
GameServicesPort& Platform::GameServices() { return *Ports().gameServices; }
AnalyticsPort& Platform::Analytics() { return *Ports().analytics; }
CompanionBridgePort& Platform::Bridge() { return *Ports().bridge; }
ApplicationPort& Platform::Application() { return *Ports().application; }
ScreenCapturePort& Platform::Capture() { return *Ports().capture; }

void Platform::Install(PlatformPorts ports) {
  PlatformState& s = State();
  s.answers.clear();
  PlatformPorts local;
  const bool complete = ports.consent && ports.adNetwork && ports.store && ports.gameServices && ports.analytics &&
                        ports.bridge && ports.application && ports.capture;
  if (!complete) {
    // Fill the gaps with the local stand-ins: install them first, then take what is missing.
    UseLocalPlatform(LocalProfile{});
    local = std::move(s.ports);
  }
  auto fill = [](auto& port, auto& fallback) {
    if (!port) port = std::move(fallback);
  };
  fill(ports.consent, local.consent);
  fill(ports.adNetwork, local.adNetwork);
  fill(ports.store, local.store);
  fill(ports.gameServices, local.gameServices);
  fill(ports.analytics, local.analytics);
  fill(ports.bridge, local.bridge);
  fill(ports.application, local.application);
  fill(ports.capture, local.capture);
  // Destroys the ports held until now, so references obtained earlier from the accessors dangle.
  s.ports = std::move(ports);
  s.installed = true;
  // Drops whatever was queued since the first clear, for instance while ports were being set up or
  // destroyed.
  s.answers.clear();
}

void Platform::SetDataFolder(const std::filesystem::path& folder) { State().dataFolder = folder; }
const std::filesystem::path& Platform::DataFolder() { return State().dataFolder; }

void Platform::Answer(int frames, std::function<void()> answer) {
  if (!answer) return;
  // With frames 0 at frame 10 the answer is due at 11, never within the current frame.
  State().answers.push_back({FrameClock().frame + std::max(frames, 1), std::move(answer)});
}

void Platform::DeliverDueAnswers() {
  PlatformState& s = State();
  // Answers queued while these run wait for a later frame, as every answer does.
  std::deque<QueuedAnswer> due;
  // The queue is in order of asking, not of due frame, so the whole of it is scanned. Due answers
  // are moved out before any runs, because an answer may call Answer or Install and change the
  // queue.
  for (auto it = s.answers.begin(); it != s.answers.end();) {
    if (it->dueFrame <= FrameClock().frame) {
      due.push_back(std::move(*it));
      it = s.answers.erase(it);
    } else {
      ++it;
    }
  }
  for (QueuedAnswer& a : due) {
    try {
      a.run();
    } catch (const std::exception& e) {
      Log::Error(std::string("platform answer failed: ") + e.what());
    } catch (...) {
      Log::Error("platform answer failed");
    }
  }
}

size_t Platform::PendingAnswers() { return State().answers.size(); }

}  // namespace engine
