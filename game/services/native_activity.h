#pragma once
// The bridge to the game's own companion classes in the host application: the storage permission
// questions and the picture share. Its object survives scene loads; the host answers a permission
// request with a message by name to the object "NativeActivity", which becomes one of three events.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/platform/ports.h"

enum class AndroidPermission {
  ACCESS_COARSE_LOCATION,
  ACCESS_FINE_LOCATION,
  ADD_VOICEMAIL,
  BODY_SENSORS,
  CALL_PHONE,
  CAMERA,
  GET_ACCOUNTS,
  PROCESS_OUTGOING_CALLS,
  READ_CALENDAR,
  READ_CALL_LOG,
  READ_CONTACTS,
  READ_EXTERNAL_STORAGE,
  READ_PHONE_STATE,
  READ_SMS,
  RECEIVE_MMS,
  RECEIVE_SMS,
  RECEIVE_WAP_PUSH,
  RECORD_AUDIO,
  SEND_SMS,
  USE_SIP,
  WRITE_CALENDAR,
  WRITE_CALL_LOG,
  WRITE_CONTACTS,
  WRITE_EXTERNAL_STORAGE,
};

class NativeActivity : public engine::Component {
  VESKO_COMPONENT(NativeActivity, engine::Component)
 public:
  using Permission = std::function<void(const std::string& permission)>;

  static inline engine::Ref<NativeActivity> Instance;
  static inline engine::Event<const std::string&> OnPermissionGranted;
  static inline engine::Event<const std::string&> OnPermissionDeniedOnce;
  static inline engine::Event<const std::string&> OnPermissionDeniedForever;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    Instance.Reset();
    OnPermissionGranted.Clear();
    OnPermissionDeniedOnce.Clear();
    OnPermissionDeniedForever.Clear();
  }};
  static inline const std::string NATIVE_PACKAGE_NAME = "quorvane.nativeactivity";

  void OnWake() override;

  static std::string GetPermissionString(AndroidPermission permittion);
  static bool IsPermitted(AndroidPermission permission);
  static bool IsPermissionDeniedForever(AndroidPermission permission);
  // Asks and returns at once; the answer arrives later as a message.
  static void RequestPremission(AndroidPermission permission);

  // The host's answers. Each acts only on the answer to the request that is waiting, and only once.
  void _OnPermissionGranted(std::string permission);
  void _OnPermissionDeniedOnce(std::string permission);
  void _OnPermissionDeniedForever(std::string permission);

  // The permission whose answer is awaited (kept by the live bridge, which outlives scene loads).
  std::optional<std::string> pendingPermission;

 private:
  void Answered(const char* method, const std::string& permission, engine::Event<const std::string&>& event);
};

namespace Services::API {

class ShareAPI {
 public:
  ShareAPI() = delete;
  // Encodes the picture as PNG and Base64 and hands it to the host's share class; a failure of that
  // call is thrown on to the caller once the class handle is released.
  static void ShareImage(const std::string& title, const std::string& message, const engine::Picture& texture);
};

// Stubs the game does not call.
class AchievementAPI : public engine::Component {
  VESKO_COMPONENT(AchievementAPI, engine::Component)
 public:
  static void UnlockAchievement(const std::string& achievementID, float progress) {}
};

}  // namespace Services::API

class PushNotification : public engine::Component {
  VESKO_COMPONENT(PushNotification, engine::Component)
 public:
  struct PostNVM {
    std::string buildId, userId, key, value, message;
  };
  using NotificationRecieved =
      std::function<void(const std::map<std::string, std::string>& additionalData, const std::string& message)>;

  std::string appId;
  static inline engine::Ref<PushNotification> Instance;
  bool enable = false;
  static inline engine::Event<const std::map<std::string, std::string>&, const std::string&> OnNotificationRecieved;
  static inline const engine::LaunchReset resetAtLaunch{[] {
    Instance.Reset();
    OnNotificationRecieved.Clear();
  }};

  void OnWake() override;
  void OnFirstFrame() override {}
  static void Init() {}
};
