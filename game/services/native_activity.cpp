/*
 * Connects the game to companion classes on Android for permissions and sharing. Calls go out
 * through CallCompanion with string arguments. A permission request is remembered on the single
 * NativeActivity instance, and its answer arrives later through one of three registered methods,
 * which meet in Answered. There it is matched against the remembered request before an event is
 * raised. The instance therefore has to be awake before a request is made, or its answer is
 * ignored.
 */
#include "game/services/native_activity.h"

#include "engine/core/log.h"

// The answers come in by these names, so the strings are part of the agreement with the host and
// must not change on one side alone.
VESKO_REGISTER(NativeActivity, "NativeActivity", [](auto& t) {
  t.Method("_OnPermissionGranted", &NativeActivity::_OnPermissionGranted);
  t.Method("_OnPermissionDeniedOnce", &NativeActivity::_OnPermissionDeniedOnce);
  t.Method("_OnPermissionDeniedForever", &NativeActivity::_OnPermissionDeniedForever);
})

namespace Services::API {
VESKO_REGISTER(AchievementAPI, "AchievementAPI", [](auto&) {})
}

VESKO_REGISTER(PushNotification, "PushNotification", [](auto& t) {
  t.Field("appId", &PushNotification::appId);
  t.Field("enable", &PushNotification::enable);
})

namespace {

const char* const kPermissionClass = "quorvane.nativeactivity.Permission";
const char* const kShareClass = "quorvane.nativeactivity.NativeShare";

// Indexed by the numeric value of AndroidPermission, so the order here must match the enum's.
// Value 5, for example, yields CAMERA.
const char* const kPermissionNames[] = {
    "ACCESS_COARSE_LOCATION", "ACCESS_FINE_LOCATION", "ADD_VOICEMAIL",   "BODY_SENSORS",     "CALL_PHONE",
    "CAMERA",                 "GET_ACCOUNTS",         "PROCESS_OUTGOING_CALLS", "READ_CALENDAR", "READ_CALL_LOG",
    "READ_CONTACTS",          "READ_EXTERNAL_STORAGE", "READ_PHONE_STATE", "READ_SMS",        "RECEIVE_MMS",
    "RECEIVE_SMS",            "RECEIVE_WAP_PUSH",     "RECORD_AUDIO",    "SEND_SMS",         "USE_SIP",
    "WRITE_CALENDAR",         "WRITE_CALL_LOG",       "WRITE_CONTACTS",  "WRITE_EXTERNAL_STORAGE"};

// One static call on a companion class; the class handle is released whether or not the call fails.
engine::BridgeValue CallCompanion(const char* className, const std::string& method,
                                  const std::vector<std::string>& args) {
  engine::CompanionBridgePort& bridge = engine::Platform::Bridge();
  // Looked up before the guard exists, so a lookup that throws leaves nothing to release.
  engine::BridgeClass cls = bridge.FindClass(className);
  struct Release {
    engine::CompanionBridgePort& bridge;
    engine::BridgeClass cls;
    ~Release() { bridge.ReleaseClass(cls); }
  } release{bridge, cls};
  return bridge.CallStatic(cls, method, args);
}

// What the companion class answered; a missing or non-flag answer reads as no.
bool AskFlag(const std::string& method, const std::string& permission) {
  engine::BridgeValue answer = CallCompanion(kPermissionClass, method, {permission});
  const bool* flag = std::get_if<bool>(&answer);
  return flag && *flag;
}

}  // namespace

void NativeActivity::OnWake() {
  // A later copy removes its whole object and returns before taking the name, so answers keep
  // reaching the first one.
  if (Instance) {
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
  // The host addresses its answers by this name.
  gameObject()->name = "NativeActivity";
  engine::KeepAlive(gameObject());
}

std::string NativeActivity::GetPermissionString(AndroidPermission permittion) {
  auto index = static_cast<size_t>(permittion);
  // The conversion to an unsigned index turns a negative value into a huge one, so this one test
  // covers both ends. Out of range, the bare prefix is returned, which names no permission.
  if (index >= std::size(kPermissionNames)) return "android.permission.";
  return std::string("android.permission.") + kPermissionNames[index];
}

bool NativeActivity::IsPermitted(AndroidPermission permission) {
  return AskFlag("hasPermission", GetPermissionString(permission));
}

bool NativeActivity::IsPermissionDeniedForever(AndroidPermission permission) {
  return AskFlag("isPermissionDeniedForever", GetPermissionString(permission));
}

void NativeActivity::RequestPremission(AndroidPermission permission) {
  std::string text = GetPermissionString(permission);
  // Remembered before the call: the answer can only come in a later frame, but it must find it.
  if (NativeActivity* bridge = Instance.TryGet()) bridge->pendingPermission = text;
  CallCompanion(kPermissionClass, "requestPermission", {text});
}

void NativeActivity::_OnPermissionGranted(std::string permission) {
  Answered("_OnPermissionGranted", permission, OnPermissionGranted);
}

void NativeActivity::_OnPermissionDeniedOnce(std::string permission) {
  Answered("_OnPermissionDeniedOnce", permission, OnPermissionDeniedOnce);
}

void NativeActivity::_OnPermissionDeniedForever(std::string permission) {
  Answered("_OnPermissionDeniedForever", permission, OnPermissionDeniedForever);
}

void NativeActivity::Answered(const char* method, const std::string& permission,
                              engine::Event<const std::string&>& event) {
  // An answer nobody asked for, a second answer to one request, or one about another permission would
  // otherwise start a share the player never asked for.
  if (!pendingPermission) {
    engine::Log::Info(std::string("NativeActivity: ") + method + " without a pending request: ignored");
    return;
  }
  if (permission != *pendingPermission) {
    engine::Log::Info(std::string("NativeActivity: ") + method + " for another permission than the one asked: ignored");
    return;
  }
  // Forgotten before the event is raised, so a handler can ask for the next permission without
  // having that request wiped afterwards. A denial uses up the request just as a grant does, even
  // when the event has no handlers.
  pendingPermission.reset();
  if (event.HasHandlers()) event.Raise(permission);
}

void PushNotification::OnWake() {
  // The first one to wake stays the instance. Unlike NativeActivity, a later one is left in place
  // and nothing is kept alive across scenes here.
  if (!Instance) Instance = this;
}

namespace Services::API {

void ShareAPI::ShareImage(const std::string& title, const std::string& message, const engine::Picture& texture) {
  std::vector<uint8_t> png = engine::EncodePng(texture);
  // An empty encoding means there is no image, so the call fails here before the share class is
  // reached.
  if (png.empty()) throw engine::BridgeError("no picture to share");
  // The bridge takes strings, so the binary picture travels as Base64 text, about a third larger
  // than the PNG: 300 bytes become 400 characters.
  CallCompanion(kShareClass, "shareImage", {title, message, engine::EncodeBase64(png)});
}

}  // namespace Services::API
