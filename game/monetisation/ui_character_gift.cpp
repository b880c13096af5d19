/*
 * Plays the gift screen as two routines: ShowGiftBox when the screen is enabled, and StartToOpen
 * when the box is tapped. OnWake records the layout before anything moves, and Restore puts it
 * back on each enable, which is what lets an interrupted routine be replayed. The flag isToClose
 * is shared by both entry points: it is false while the box opens and blocks OpenGiftBox and Back.
 */
#include "game/monetisation/ui_character_gift.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/render/particle_system.h"
#include "game/foundation/actions.h"
#include "game/foundation/wait.h"
#include "game/monetisation/item_info.h"
#include "game/services/sound_manager.h"
#include "game/ui/score_manager.h"

namespace {

// Slightly shorter than the 0.2 given to the car's Move, so the squeeze does not wait for that
// routine to finish.
const engine::WaitSeconds kLanding{0.17f};

}  // namespace

VESKO_REGISTER(UICharacterGift, "UICharacterGift", [](auto& t) {
  t.Field("UIBackButton", &UICharacterGift::UIBackButton);
  t.Field("UIUseCoinButton", &UICharacterGift::UIUseCoinButton);
  t.Field("UICharacterShowCase", &UICharacterGift::UICharacterShowCase);
  t.Field("UICharacterMeshParent", &UICharacterGift::UICharacterMeshParent);
  t.Field("UICar", &UICharacterGift::UICar);
  t.Field("UIGiftBox", &UICharacterGift::UIGiftBox);
  t.Field("UIGiftBoxHolder", &UICharacterGift::UIGiftBoxHolder);
  t.Field("UIGiftBoxAnimator", &UICharacterGift::UIGiftBoxAnimator);
  t.Field("particle", &UICharacterGift::particle);
  t.Method("OpenGiftBox", &UICharacterGift::OpenGiftBox);
  t.Method("Back", &UICharacterGift::Back);
  t.Method("ShowcaseCharacter", &UICharacterGift::ShowcaseCharacter);
})

const char* UICharacterGift::MissingPart() const {
  // These three parts are required by both routines; the others are optional and tested where they
  // are used.
  if (!UICar) return "UICar";
  if (!UIGiftBox) return "UIGiftBox";
  if (!UIGiftBoxHolder) return "UIGiftBoxHolder";
  return nullptr;
}

void UICharacterGift::OnWake() {
  // Leaves placed_ false, so Restore will not apply the zero positions the fields start with.
  if (MissingPart()) return;
  placed_ = true;
  carPosition_ = UICar->transform()->localPosition();
  carScale_ = UICar->transform()->localScale();
  boxParent_ = UIGiftBox->transform()->parent();
  boxPosition_ = UIGiftBox->transform()->localPosition();
  holderScale_ = UIGiftBoxHolder->transform()->localScale();
}

void UICharacterGift::OnFirstFrame() {
  if (const char* missing = MissingPart()) ReportOnce("missing", engine::LogLevel::Error, std::string("no ") + missing + "; the gift cannot show");
}

void UICharacterGift::Restore() {
  isToClose = true;
  if (UIBackButton) UIBackButton->Activate(true);
  if (UIUseCoinButton) UIUseCoinButton->Activate(true);
  // A trigger left over from an interrupted opening could otherwise open the box in the next
  // showing.
  if (UIGiftBoxAnimator) UIGiftBoxAnimator->ResetTrigger("triggerToOpen");
  if (!placed_ || MissingPart()) return;
  UICar->transform()->SetLocalPosition(carPosition_);
  UICar->transform()->SetLocalScale(carScale_);
  // The parent goes back first, because the recorded position is local to it.
  if (boxParent_ && UIGiftBox->transform()->parent() != boxParent_.TryGet()) UIGiftBox->transform()->SetParent(boxParent_.TryGet(), false);
  UIGiftBox->transform()->SetLocalPosition(boxPosition_);
  UIGiftBoxHolder->transform()->SetLocalScale(holderScale_);
}

void UICharacterGift::OnEnabled() {
  Instance = this;
  ScoreManager::ShowCoinGroup(false);
  // Must come before ShowGiftBox, which moves the car from wherever it stands.
  Restore();
  if (!MissingPart()) StartRoutine(ShowGiftBox());
}

void UICharacterGift::OnDisabled() {
  // Another screen may have been enabled since; its registration must stay.
  if (Instance.TryGet() == this) Instance.Reset();
  // Hidden by any means, also mid-opening: the race's coins come back.
  ScoreManager::ShowCoinGroup(true);
}

engine::Routine UICharacterGift::ShowGiftBox() {
  // A completed opening leaves the box inactive.
  UIGiftBox->Activate(true);
  // Started without waiting, so the landing delay runs alongside the drive.
  StartRoutine(Actions::Move(UICar, {0, 0, 0}, 0.2f));
  co_yield kLanding;
  // Narrows the car to 0.9 of full width, then widens it to 1, as a small bounce.
  co_yield Actions::ZoomTo(UICar, {0.9f, 1, 0}, 0.1f);
  co_yield Actions::ZoomTo(UICar, {1, 1, 0}, 0.1f);
}

void UICharacterGift::OpenGiftBox() {
  if (!isToClose || MissingPart()) return;
  // Cleared before the routine starts, so a second tap is ignored.
  isToClose = false;
  StartRoutine(StartToOpen());
}

engine::Routine UICharacterGift::StartToOpen() {
  if (UIBackButton) UIBackButton->Activate(false);
  if (UIUseCoinButton) UIUseCoinButton->Activate(false);
  // Off the car, so it stays when the car drives away.
  UIGiftBox->transform()->SetParent(transform());
  // A short move the opposite way before the car leaves towards -850.
  co_yield Actions::Move(UICar, {20, 0, 0}, 0.2f);
  // The box's move and growth are not awaited, so they run while the car drives off.
  StartRoutine(Actions::Move(UIGiftBox, {0, 0, 0}, 0.2f));
  StartRoutine(Actions::ZoomTo(UIGiftBoxHolder, {1.5f, 1.5f, 0}, 0.2f));
  co_yield Actions::Move(UICar, {-850, 0, 0}, 0.2f);
  if (UIGiftBoxAnimator) UIGiftBoxAnimator->SetTrigger("triggerToOpen");
  co_yield Wait::one;

  if (SoundManager* sound = SoundManager::Instance.TryGet()) sound->PlaySound(sound->celebrate);
  if (particle) particle->Play();
  UIGiftBox->Activate(false);
  // Only the back button returns; the coin button stays hidden until Restore.
  if (UIBackButton) UIBackButton->Activate(true);
  isToClose = true;
  isFinished = true;
}

void UICharacterGift::Back() {
  // Ignored while the box is opening. Otherwise it does not hide the screen itself.
  if (!isToClose) return;
  if (SoundManager* sound = SoundManager::Instance.TryGet()) sound->PlaySound(sound->button);
  ScoreManager::ShowCoinGroup(true);
}
