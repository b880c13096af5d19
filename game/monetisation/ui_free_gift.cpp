/*
 * Runs one showing of the gift screen as two routines: enabling it resets the state and starts the
 * drop-in, and a tap on the box starts the opening. The opening stores the offer time and the
 * first-offer flag at the tap, then after a wait swaps the box for the number and gives the coins.
 * `opened_` admits one tap per showing, while `isToClose` and the hidden back button keep the
 * player from leaving during the opening. Both routines use the box, its holder and the value text
 * without checks, so they start only when MissingPart finds all three.
 */
#include "game/monetisation/ui_free_gift.h"

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/render/particle_system.h"
#include "game/foundation/actions.h"
#include "game/foundation/wait.h"
#include "game/monetisation/incentive_service.h"
#include "game/monetisation/store_manager.h"
#include "game/services/sound_manager.h"
#include "game/ui/score_manager.h"

namespace {

// Shorter than the 0.2 s drop in ShowGiftBox, so the squash starts about 0.03 s before the box
// comes to rest.
const engine::WaitSeconds kLanding{0.17f};

}  // namespace

VESKO_REGISTER(UIFreeGift, "UIFreeGift", [](auto& t) {
  t.Field("backButton", &UIFreeGift::backButton);
  t.Field("tutorial", &UIFreeGift::tutorial);
  t.Field("UIGiftBox", &UIFreeGift::UIGiftBox);
  t.Field("UIGiftBoxHolder", &UIFreeGift::UIGiftBoxHolder);
  t.Field("UIGiftValue", &UIFreeGift::UIGiftValue);
  t.Field("coinParticleSystem", &UIFreeGift::coinParticleSystem);
  t.Field("UIGiftBoxAnimator", &UIFreeGift::UIGiftBoxAnimator);
  t.Field("UIGiftValueAnimator", &UIFreeGift::UIGiftValueAnimator);
  t.Field("giftvalues", &UIFreeGift::giftvalues);
  t.Method("OpenGiftBox", &UIFreeGift::OpenGiftBox);
  t.Method("Back", &UIFreeGift::Back);
})

const char* UIFreeGift::MissingPart() const {
  if (!UIGiftBox) return "UIGiftBox";
  if (!UIGiftBoxHolder) return "UIGiftBoxHolder";
  if (!UIGiftValue) return "UIGiftValue";
  return nullptr;
}

void UIFreeGift::OnWake() {
  // Taken before a showing can squash the holder; ShowGiftBox starts from this scale each time.
  if (UIGiftBoxHolder) holderScale_ = UIGiftBoxHolder->transform()->localScale();
}

void UIFreeGift::OnFirstFrame() {
  if (const char* missing = MissingPart()) ReportOnce("missing", engine::LogLevel::Error, std::string("no ") + missing + "; the gift cannot show");
}

void UIFreeGift::OnEnabled() {
  Instance = this;
  ScoreManager::ShowCoinGroup(false);
  // A showing after an interrupted opening starts as a fresh one.
  isToClose = true;
  opened_ = false;
  if (tutorial) tutorial->Activate(true);
  if (backButton) backButton->Activate(true);
  // A trigger still pending from an earlier opening would otherwise open the new box without a
  // tap.
  if (UIGiftBoxAnimator) UIGiftBoxAnimator->ResetTrigger("triggerToOpen");
  if (!MissingPart()) StartRoutine(ShowGiftBox());
}

void UIFreeGift::OnDisabled() {
  // Another instance may have been enabled in the meantime; its entry must stay.
  if (Instance.TryGet() == this) Instance.Reset();
  ScoreManager::ShowCoinGroup(true);
}

engine::Routine UIFreeGift::ShowGiftBox() {
  UIGiftBox->Activate(true);
  UIGiftValue->gameObject()->Activate(false);
  UIGiftBoxHolder->transform()->SetLocalScale(holderScale_);  // also after a squash cut short
  UIGiftBoxHolder->transform()->SetLocalPosition({0, 530, 0});
  // Started as a routine of its own, so the drop runs on while this one waits for the landing;
  // yielding it would delay the squash until the drop had ended.
  StartRoutine(Actions::Move(UIGiftBoxHolder, {0, 0, 0}, 0.2f));
  co_yield kLanding;
  co_yield Actions::ZoomTo(UIGiftBoxHolder, {1, 0.75f, 0}, 0.1f);
  co_yield Actions::ZoomTo(UIGiftBoxHolder, {1, 1, 0}, 0.1f);
}

void UIFreeGift::OpenGiftBox() {
  // A second tap while the box opens would give a second gift.
  if (opened_ || MissingPart()) return;
  // Set before the routine starts, so a tap during its wait is already turned away.
  opened_ = true;
  StartRoutine(StartToOpen());
}

engine::Routine UIFreeGift::StartToOpen() {
  IncentiveService::SaveCurrentTime(IncentiveService::DAILY_OFFER_TIME);
  IncentiveService::SetFlagToFirstTimeOffer();
  isToClose = false;
  if (tutorial) tutorial->Activate(false);
  if (backButton) backButton->Activate(false);
  if (UIGiftBoxAnimator) UIGiftBoxAnimator->SetTrigger("triggerToOpen");
  co_yield Wait::one;

  if (SoundManager* sound = SoundManager::Instance.TryGet()) sound->PlaySound(sound->celebrate);
  UIGiftBox->Activate(false);
  int32_t amount = 0;
  if (giftvalues.empty()) {
    Report(engine::LogLevel::Warning, "giftvalues is empty; the gift gives no coins");
  } else {
    // Relies on Range leaving out its upper bound: two values allow the indexes 0 and 1. A value
    // listed twice is twice as likely as one listed once.
    amount = giftvalues[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(giftvalues.size())))];
    StoreManager::GiveProduct(StoreManager::DEFAULT_VIRTUAL_CURENCY, amount);
  }
  // With an empty list this shows "0", and the rest of the sequence still runs, so the back button
  // returns.
  UIGiftValue->text = std::to_string(amount);

  UIGiftValue->gameObject()->Activate(true);
  if (coinParticleSystem) coinParticleSystem->Play();
  if (backButton) backButton->Activate(true);
  isToClose = true;
}

void UIFreeGift::Back() {
  if (!isToClose) return;
  if (SoundManager* sound = SoundManager::Instance.TryGet()) sound->PlaySound(sound->button);
}
