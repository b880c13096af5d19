/*
 * Crowns the runner nearest the finish and hands out the bots' names and flags. Each frame
 * PlayerController picks a leader from playerViews and gives the crown's Follower a target and
 * offset; the Follower moves the object in its own frame. The first entry in reachedPlayer freezes
 * that choice and decides isWin. Names and flags are taken out of their lists as they are given,
 * so the lists shrink during the scene.
 */
#include "game/gameplay/player_controller.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/gameplay/player_view.h"
#include "game/gameplay/race_layers.h"

VESKO_REGISTER(Follower, "Follower", [](auto& t) {
  t.Field("target", &Follower::target);
  t.Field("offset", &Follower::offset);
})

VESKO_REGISTER(PlayerNameView, "PlayerNameView", [](auto& t) {
  t.Field("text", &PlayerNameView::text);
  t.Field("spriteRenderer", &PlayerNameView::spriteRenderer);
  t.Field("follower", &PlayerNameView::follower);
})

VESKO_REGISTER(PlayerController, "PlayerController", [](auto& t) {
  t.Field("heelHeight", &PlayerController::heelHeight);
  t.Field("selfPlayer", &PlayerController::selfPlayer);
  t.Field("playerViews", &PlayerController::playerViews);
  t.Field("reachedPlayer", &PlayerController::reachedPlayer);
  t.Field("crown", &PlayerController::crown);
  t.Field("playerNamePrefab", &PlayerController::playerNamePrefab);
  t.Field("selfPlayerCrownOffset", &PlayerController::selfPlayerCrownOffset);
  t.Field("notPlayerCrownOffset", &PlayerController::notPlayerCrownOffset);
  t.Field("splashPrefab", &PlayerController::splashPrefab);
  t.Field("names", &PlayerController::names);
  t.Field("flags", &PlayerController::flags);
})

void Follower::OnFrame() {
  // The offset is added in world axes, so the follower does not swing round when its target turns.
  if (target) transform()->SetPosition(target->position() + offset);
}

void PlayerNameView::Set(const std::string& name, const std::string& image, engine::Ref<engine::Transform> target) {
  // Names the first missing part in the order follower, text, spriteRenderer; the parts that exist
  // are still filled in below.
  if (!follower || !text || !spriteRenderer)
    Report(engine::LogLevel::Warning, std::string("no ") +
                                          (!follower ? "follower"
                                           : !text   ? "text"
                                                     : "spriteRenderer") +
                                          "; the tag shows only part");
  if (follower) follower->target = target;
  if (text) text->text = name;
  if (!spriteRenderer) return;
  if (image.empty()) {
    spriteRenderer->gameObject()->Activate(false);
  } else {
    // Switched on again because an earlier call with an empty image may have hidden it.
    spriteRenderer->gameObject()->Activate(true);
    spriteRenderer->sprite = image;
  }
}

void PlayerController::OnFirstFrame() {
  engine::Input::multiTouch = false;
  // Runner bodies (6) and the ragdoll bones (15) never collide.
  engine::Physics::IgnoreLayerCollision(RaceLayers::runnerBody, RaceLayers::ragdoll);
  if (!crown) {
    Report(engine::LogLevel::Error, "no crown; the leader goes unmarked");
    // OnFrame uses the crown without checking it, so the component must not run without one.
    SetEnabled(false);
    return;
  }
  // Hidden at the start; OnFrame moves the crown's target but does not show it.
  crown->gameObject()->Activate(false);
}

void PlayerController::OnFrame() {
  // Once someone has finished, the crown stays on the last leader.
  if (!reachedPlayer.empty()) return;
  PlayerView* leader = nullptr;
  for (const auto& ref : playerViews) {
    PlayerView* view = ref.TryGet();
    // Strictly closer only: on a tie the runner that registered first keeps the crown.
    if (view && (!leader || view->distanceFromFinishLine < leader->distanceFromFinishLine)) leader = view;
  }
  if (!leader) {
    // Reported once, as this branch would otherwise log on every frame without runners.
    ReportOnce("no runners", engine::LogLevel::Warning, "no runner registered; the crown has no leader");
    return;
  }
  // Target and offset are set together, so the crown does not sit on a new leader with the
  // previous one's offset.
  crown->offset = leader->self ? selfPlayerCrownOffset : notPlayerCrownOffset;
  crown->target = leader->rig;
}

// False for a null runner and while nobody has finished; later finishers do not change the result.
bool PlayerController::isWin(PlayerView* playerView) {
  return playerView && !reachedPlayer.empty() && reachedPlayer[0] == playerView;
}

// Converts a count of heels into a height: with heelHeight 0.5, 3 heels give 1.5.
float PlayerController::GetHeightNeeded(float height) { return heelHeight * height; }

namespace {
// Draws without replacement: the entry is removed from the caller's list, so it comes up again
// only if the list holds it twice.
std::string TakeRandom(std::vector<std::string>& list, const char* what) {
  if (list.empty()) {
    engine::Log::Warning(std::string("PlayerController: no bot ") + what + " left; handing out none");
    return "";
  }
  // The result indexes the list directly, so this relies on Range leaving out its upper bound.
  int index = engine::Random::Range(0, static_cast<int>(list.size()));
  // Moved out before the erase, which destroys the element at this index.
  std::string taken = std::move(list[index]);
  list.erase(list.begin() + index);
  return taken;
}
}  // namespace

std::string PlayerController::GetName() { return TakeRandom(names, "names"); }
std::string PlayerController::GetFlag() { return TakeRandom(flags, "flags"); }
