/*
 * Steers a bot with two movers that must not fight over its position: the NavWalker agent toward
 * the finish point and a tween along a shortcut. OnFirstFrame adds the agent and draws the speed
 * and target; OnFrame feeds the agent its goal and turns it back on once the bot is on the ground
 * and neither hit nor travelling. A trigger contact may start TravelShortcut, which sets
 * travelling and stops the agent until FinishTravelShortcut undoes both, called from the last
 * walk's callback or, for a rail, from RailEnded.
 */
#include "game/gameplay/bot_view.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/foundation/animation_hash.h"
#include "game/foundation/game_behaviour.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/bot_short_cut_point_view.h"
#include "game/gameplay/bot_shortcut_check_collider_view.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/level_view.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "game/gameplay/race_layers.h"

VESKO_REGISTER(BotView, "BotView", [](auto& t) {
  t.Field("playerView", &BotView::playerView);
  t.Field("agent", &BotView::agent);
  t.Field("target", &BotView::target);
  t.Field("botShortCutPointView", &BotView::botShortCutPointView);
  t.Field("travelling", &BotView::travelling);
  t.Field("testHit", &BotView::testHit);
  t.Method("OnHit", &BotView::OnHit);
  t.Method("RailEnded", &BotView::RailEnded);
})

namespace {
// The agent reaches its speed at once.
constexpr float kAcceleration = 2147483648.0f;
// Drawn once per bot in OnFirstFrame; WalkTo uses the same moveSpeed, so a shortcut is walked as
// fast as the agent runs.
constexpr float kMinSpeed = 4.5f, kMaxSpeed = 5.1f;
constexpr float kScatter = 1.3f;
}  // namespace

// listening_ keeps it to one subscription, and the token is kept for OnDisabled to remove it. The
// callback holds a Ref, not this, so a bot that is gone is skipped.
void BotView::OnEnabled() {
  if (listening_) return;
  engine::Ref<BotView> self(this);
  finishedToken_ = GameController::OnGameFinished.Add([self](bool win) {
    if (BotView* bot = self.TryGet()) bot->OnGameFinished(win);
  });
  listening_ = true;
}

void BotView::OnDisabled() {
  if (!listening_) return;
  GameController::OnGameFinished.Remove(finishedToken_);
  listening_ = false;
}

void BotView::OnFirstFrame() {
  playerView = Find<PlayerView>();
  if (!playerView) {
    Report(engine::LogLevel::Error, "no PlayerView on the object; the bot stays still");
    SetEnabled(false);
    return;
  }
  engine::NavWalker* a = gameObject()->Add<engine::NavWalker>();
  agent = a;
  a->acceleration = kAcceleration;
  playerView->moveSpeed = engine::Random::Range(kMinSpeed, kMaxSpeed);
  a->speed = playerView->moveSpeed;

  Controller* registry = Controller::self.TryGet();
  LevelController* levels = registry ? registry->levelController.TryGet() : nullptr;
  LevelView* level = levels ? levels->currentLevelView.TryGet() : nullptr;
  if (!level) {
    Report(engine::LogLevel::Error, "no level loaded; the bot has no finish point");
    return;
  }
  // A reference, not a copy: erasing the drawn point takes it out of the level's own list, so two
  // bots don't draw the same entry.
  auto& points = level->finishPointsOfBots;
  if (!points.empty()) {
    int index = engine::Random::Range(0, static_cast<int>(points.size()));
    target = points[index];
    points.erase(points.begin() + index);
  }
  // Reached when the list is used up or the drawn reference is empty; a target set beforehand
  // survives an empty list.
  if (!target) {
    target = level->finishLine;
    engine::Log::Warning("BotView on '" + gameObject()->name +
                         "': no finish point of its own left in the level; it runs to the finish line");
  }
}

void BotView::OnFrame() {
  if (testHit) {
    testHit = false;
    PlayerView* player = Controller::self->playerController->selfPlayer.TryGet();
    if (player) {
      // Points from the player to the bot and is flattened only after normalising, so a height
      // difference shortens the push: (3, 4, 0) has length 5 and gives (0.6, 0, 0). Two runners on
      // the same spot give a zero vector instead of a division by zero.
      engine::vec3 d = transform()->position() - player->transform()->position();
      float length = engine::math::Magnitude(d);
      engine::vec3 dir = length > 0.00001f ? d / length : engine::vec3(0);
      playerView->Hit(engine::vec3(dir.x, 0, dir.z));
    }
  }
  if (!GlobalData::isInGamePlay) return;
  engine::NavWalker* a = agent.TryGet();
  if (!a) return;
  // On a rail the follower carries the runner; the agent would fight it for the position.
  if (playerView->isInRail) {
    if (a->enabled()) a->SetEnabled(false);
    return;
  }
  // The goal's position is read again each frame, so a moved target is followed. With the agent
  // off, neither the Run flag nor the destination is touched.
  if (a->enabled()) {
    playerView->anim->SetBool(AnimationHash::Run, true);
    if (engine::Transform* goal = target.TryGet()) {
      a->SetDestination(goal->position());
    } else {
      ReportOnce("no target", engine::LogLevel::Warning, "no finish point to run to");
    }
  }
  // Back on its way once a knock-back is over and it stands on the ground.
  if (!playerView->gotHit && playerView->isInGround && !travelling && !a->enabled()) a->SetEnabled(true);
}

void BotView::OnHit() {
  if (engine::NavWalker* a = agent.TryGet()) a->SetEnabled(false);
}

void BotView::OnOverlapBegin(engine::Collider* other) {
  // Contacts reach disabled components too; a bot whose brain is off takes no offers.
  if (!enabled() || !other || other->gameObject()->layer != RaceLayers::shortcut || !playerView) return;
  auto* offer = other->Find<BotShortcutCheckColliderView>();
  if (!offer) return;
  BotShortCutPointView* p = offer->BotShortCutPointView.TryGet();
  if (!p) {
    engine::Log::Warning("BotShortcutCheckColliderView on '" + other->gameObject()->name + "': no shortcut to offer");
    return;
  }
  // The shortcut stays current even when the draw below fails, so entering its trigger again is
  // ignored until another one is accepted or FinishTravelShortcut clears it.
  if (p == botShortCutPointView.TryGet()) return;
  // With a heelHeight of 0.5 and 3 heels required, currentHeight must be at least 1.5; a rail
  // passes at any height.
  float needed = Controller::self->playerController->heelHeight * static_cast<float>(p->heelsRequired);
  if (!(playerView->currentHeight >= needed || p->shortcutType == ShortcutType::Rail)) return;
  // Taken as current before the draw, so the same trigger draws no second time.
  botShortCutPointView = p;
  if (engine::Random::Range(0, 2) == 0) TravelShortcut(p);
}

bool BotView::ShouldTakeShortcut() { return engine::Random::Range(0, 2) == 0; }

void BotView::WalkTo(const engine::vec3& point, bool scatter, std::function<void()> done) {
  // Faces the point itself, before the scatter moves the destination along world x.
  transform()->SetRotation(GameBehaviour::LookAt(transform()->position(), point));
  engine::vec3 destination = point;
  if (scatter) destination.x += engine::Random::Range(-kScatter, kScatter);
  // Speed-based, so the distance sets the duration: 10 units at a moveSpeed of 5 take 2 seconds.
  walk_ = engine::Tweens::Move(transform(), destination, playerView->moveSpeed)
              .SetSpeedBased()
              .SetEase(engine::Ease::Linear)
              .OnComplete(std::move(done));
}

void BotView::TravelShortcut(BotShortCutPointView* p) {
  if (travelling) return;
  // Set before the agent goes off, because OnFrame would otherwise switch it on again while the
  // tween moves the bot.
  travelling = true;
  if (engine::NavWalker* a = agent.TryGet()) a->SetEnabled(false);
  engine::Transform* start = p->start.TryGet();
  if (!start) {
    engine::Log::Warning("BotShortCutPointView on '" + p->gameObject()->name + "': no start point; shortcut skipped");
    FinishTravelShortcut();
    return;
  }
  engine::Ref<BotView> self(this);
  // The callbacks run later, when the bot or the shortcut may be gone, so both are held as Refs
  // and looked up again there.
  engine::Ref<BotShortCutPointView> shortcut(p);
  WalkTo(start->position(), p->randomPosition, [self, shortcut] {
    BotView* bot = self.TryGet();
    if (!bot) return;
    BotShortCutPointView* s = shortcut.TryGet();
    if (!s) return bot->FinishTravelShortcut();
    // A rail at the start point carries the bot on; its end finishes the shortcut.
    if (s->shortcutType == ShortcutType::Rail) return;
    engine::Transform* end = s->end.TryGet();
    if (!end) {
      engine::Log::Warning("BotShortCutPointView on '" + s->gameObject()->name + "': no end point; shortcut ends here");
      return bot->FinishTravelShortcut();
    }
    bot->WalkTo(end->position(), s->randomPosition, [self] {
      if (BotView* b = self.TryGet()) b->FinishTravelShortcut();
    });
  });
}

// Ends every way out of a shortcut; clearing the current one lets the same trigger make its offer
// again.
void BotView::FinishTravelShortcut() {
  botShortCutPointView.Reset();
  if (engine::NavWalker* a = agent.TryGet()) a->SetEnabled(true);
  travelling = false;
}

// Finishes a rail shortcut, whose walk callback returns without doing so, and restarts the agent
// that OnFrame stopped on the rail.
void BotView::RailEnded() { FinishTravelShortcut(); }

// The result is ignored: win or lose, the bot plays Lost and its agent stops.
void BotView::OnGameFinished(bool) {
  // After a drowning or a collapse the bots carry on as they are.
  PlayerView* player = Controller::self->playerController->selfPlayer.TryGet();
  if (player && player->dead) return;
  if (playerView) playerView->anim->SetBool(AnimationHash::Lost, true);
  if (engine::NavWalker* a = agent.TryGet()) a->SetEnabled(false);
}
