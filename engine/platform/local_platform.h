#pragma once
// The local stand-ins of every port, for a desktop player, and the profile that sets their outcomes
// (`--platform FILE`). What each does:
//   consent          no form to answer; adverts may be requested as the profile's `consent` says
//   adverts          load after half a second when `advertsLoad` (otherwise they fail to load: no fill);
//                    full-screen ones are a card closed by a tap or after three seconds, a rewarded one
//                    reporting its reward only when it ran to its end (and `rewardedGrants`); with
//                    `advertsShow` false a loaded advert fails to show. The banner is a strip at the bottom
//   store            products from the catalogue; purchases approved, declined or never answered as
//                    `purchases` says, receipts kept in store_receipts.json in the data folder, so
//                    owned-once products stay owned over a restart
//   game services    a local player signed in when `signIn`; best scores and achievement progress kept in
//                    game_services.json in the data folder; the views are simple pages closed by a tap
//   analytics        one JSON line per event appended to analytics.jsonl in the data folder
//   bridge           permissions answered as `permission` says; a shared picture saved as a PNG file under
//                    shared/ in the data folder, its path logged (or a failure when `shareFails`)
//   application      the identifier com.quorvane.tralox.vesko, URLs opened through SDL (never a shell),
//                    reachability as `reachability` says
#include <functional>
#include <string>

#include "engine/platform/ports.h"

namespace engine {

struct LocalProfile {
  enum class Permission { Granted, DeniedOnce, DeniedForever };
  enum class Purchases { Approved, Declined, Never };

  bool signIn = true;
  Permission permission = Permission::Granted;
  Reachability reachability = Reachability::ViaLocalNetwork;
  bool shareFails = false;
  bool consent = true;
  bool advertsLoad = true;
  bool rewardedGrants = true;
  bool advertsShow = true;
  bool storeAvailable = true;
  Purchases purchases = Purchases::Approved;

  // Reads a profile from JSON text (comments allowed); every key is optional and keeps its default.
  // False with a one-line reason naming the key or value in `error`.
  static bool Parse(const std::string& text, LocalProfile& profile, std::string& error);
  static bool Load(const std::string& path, LocalProfile& profile, std::string& error);
};

// Installs the local stand-ins with `profile`. `capture` draws nothing unless given a source of frames
// (the window's renderer).
void UseLocalPlatform(const LocalProfile& profile, std::function<Picture()> frames = {});

}  // namespace engine
