/*
 * Shows scores and coin and gem balances in text labels, by two routes. The screen components
 * publish themselves in a static Instance on wake, and static updaters push a number into that
 * one; a push made while none is live is dropped, not kept for later. UIGameCurrencyBalance has no
 * Instance: while enabled it listens to the purchase events and pulls the balance from the stored
 * preferences, so several such labels can run side by side. UIScore uses neither route; it
 * compares a text's length frame by frame and shifts an icon when the length changes.
 */
#include "game/ui/score_displays.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/currency_controller.h"
#include "game/monetisation/purchase_manager.h"
#include "game/monetisation/store_manager.h"

using engine::Ref;
using engine::Text;

VESKO_REGISTER(UIGamePlayScore, "UIGamePlayScore", [](auto& t) {
  t.Field("currentScoreText", &UIGamePlayScore::currentScoreText);
  t.Field("bestScoreText", &UIGamePlayScore::bestScoreText);
})

VESKO_REGISTER(UIGameOverScore, "UIGameOverScore", [](auto& t) {
  t.Field("currentScoreText", &UIGameOverScore::currentScoreText);
  t.Field("currentScoreText2", &UIGameOverScore::currentScoreText2);
  t.Field("bestScoreText", &UIGameOverScore::bestScoreText);
  t.Field("bestScoreText2", &UIGameOverScore::bestScoreText2);
})

VESKO_REGISTER(UIGamePlayCurrency, "UIGamePlayCurrency",
               [](auto& t) { t.Field("currencyText", &UIGamePlayCurrency::currencyText); })

VESKO_REGISTER(UIGameplayGemsCurrency, "UIGameplayGemsCurrency",
               [](auto& t) { t.Field("currencyText", &UIGameplayGemsCurrency::currencyText); })

VESKO_REGISTER(UIPurchasePageCurrency, "UIPurchasePageCurrency", [](auto& t) {
  t.Field("currencyText", &UIPurchasePageCurrency::currencyText);
  t.Field("anim", &UIPurchasePageCurrency::anim);
})

VESKO_REGISTER(UIGameCurrencyBalance, "UIGameCurrencyBalance", [](auto& t) {
  t.Field("currencyText", &UIGameCurrencyBalance::currencyText);
  t.Field("animator", &UIGameCurrencyBalance::animator);
  t.Method("UpdateCurrency", &UIGameCurrencyBalance::UpdateCurrency);
  t.Method("ManualUpdateCurrency", &UIGameCurrencyBalance::ManualUpdateCurrency);
  t.Method("ShakeCurrency", &UIGameCurrencyBalance::ShakeCurrency);
})

VESKO_REGISTER(UIScore, "UIScore", [](auto& t) {
  t.Field("icon", &UIScore::icon);
  t.Field("text", &UIScore::text);
  t.Field("textSize", &UIScore::textSize);
  t.Field("xOffset", &UIScore::xOffset);
  t.Field("x", &UIScore::x);
  t.Field("length", &UIScore::length);
})

namespace {
// A whole number prints like the integer (120, 100000: never 120.0 or 1e+05); others take the
// shortest text that reads back the same.
std::string ScoreText(double score) {
  // 64 characters hold the longest text either branch can make (a double in shortest form needs
  // about 24), so the result's error code is not looked at.
  char buf[64];
  std::to_chars_result result;
  // 120.0 takes the integer branch and gives 120; 2.5 fails the trunc test and gives 2.5. The 1e15
  // bound also keeps the cast in range for long long, and sends infinity to the floating-point
  // branch; NaN goes there too, as it never equals itself.
  if (std::trunc(score) == score && std::fabs(score) < 1e15)
    result = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(score));
  else
    result = std::to_chars(buf, buf + sizeof buf, score);
  return std::string(buf, result.ptr);
}

int StoredBalance() { return engine::Preferences::GetInt(StoreManager::DEFAULT_VIRTUAL_CURENCY, 0); }
}  // namespace

// ---- score labels ----

void UIGamePlayScore::OnWake() {
  // The first live screen keeps the slot, so a second one waking beside it is never written to.
  if (!Instance) Instance = this;
}

Ref<Text> UIGamePlayScore::UpdateCurrentScore(double score) {
  UIGamePlayScore* ui = Instance.TryGet();
  if (!ui) return {};
  ui->currentScoreText->text = ScoreText(score);
  return ui->currentScoreText;
}

Ref<Text> UIGamePlayScore::UpdateBestScore(int score) {
  UIGamePlayScore* ui = Instance.TryGet();
  if (!ui) return {};
  ui->bestScoreText->text = std::to_string(score);
  return ui->bestScoreText;
}

void UIGameOverScore::OnWake() {
  if (!Instance) Instance = this;
}

Ref<Text> UIGameOverScore::UpdateCurrentScore(double score) {
  UIGameOverScore* ui = Instance.TryGet();
  if (!ui) return {};
  // Both labels get the same text, but the caller is handed only the first, so an effect applied
  // to the returned label does not reach the second.
  ui->currentScoreText->text = ScoreText(score);
  ui->currentScoreText2->text = ScoreText(score);
  return ui->currentScoreText;
}

Ref<Text> UIGameOverScore::UpdateBestScore(int score) {
  UIGameOverScore* ui = Instance.TryGet();
  if (!ui) return {};
  ui->bestScoreText->text = "BEST " + std::to_string(score);
  ui->bestScoreText2->text = "BEST " + std::to_string(score);
  return ui->bestScoreText;
}

// ---- coins and gems ----

void UIGamePlayCurrency::OnWake() { Instance = this; }

void UIGamePlayCurrency::UpdateCurrency(int balance) {
  UIGamePlayCurrency* ui = Instance.TryGet();
  if (!ui) return;
  // Unlike the other labels here, this one needs the Controller and its currency controller to
  // exist already, since the text is formatted there.
  ui->currencyText->text = Controller::self->currencyController->NumberFormat(static_cast<int64_t>(balance));
}

// The latest to wake takes the slot even while an older one is live, unlike the score screens,
// where the first stays.
void UIGameplayGemsCurrency::OnWake() { Instance = this; }

void UIGameplayGemsCurrency::UpdateCurrency(int balance) {
  UIGameplayGemsCurrency* ui = Instance.TryGet();
  if (!ui) return;
  ui->currencyText->text = std::to_string(balance);
}

void UIPurchasePageCurrency::OnWake() {
  if (!Instance) Instance = this;
}

void UIPurchasePageCurrency::UpdateCurrency(int balance) {
  UIPurchasePageCurrency* ui = Instance.TryGet();
  if (!ui) return;
  ui->currencyText->text = std::to_string(balance);
}

void UIPurchasePageCurrency::NotEnoughCurrency() {
  UIPurchasePageCurrency* ui = Instance.TryGet();
  if (!ui) return;
  ui->anim->SetTrigger("triggerNotEnoughRuby");
}

// The callbacks capture this, so both tokens are kept for OnDisabled to take them off again. The
// refresh picks up changes made while the label was disabled and no event reached it.
void UIGameCurrencyBalance::OnEnabled() {
  balanceToken_ = PurchaseManager::OnCurrencyBalanceChanged.Add([this] { UpdateCurrency(); });
  notEnoughToken_ = PurchaseManager::OnNotEnoughCurrencyBalance.Add([this] { ShakeCurrency(); });
  if (StoreManager::instance) UpdateCurrency();
}

// Fills the label even when OnEnabled skipped its refresh because the store manager was not there
// yet; the number itself comes from the preferences, not from the manager.
void UIGameCurrencyBalance::OnFirstFrame() { UpdateCurrency(); }

void UIGameCurrencyBalance::OnDisabled() {
  PurchaseManager::OnCurrencyBalanceChanged.Remove(balanceToken_);
  PurchaseManager::OnNotEnoughCurrencyBalance.Remove(notEnoughToken_);
  balanceToken_ = notEnoughToken_ = 0;
}

void UIGameCurrencyBalance::UpdateCurrency() { currencyText->text = std::to_string(StoredBalance()); }

// Same work as UpdateCurrency under a second registered name, so a change to the number's format
// has to be made in both.
void UIGameCurrencyBalance::ManualUpdateCurrency() { currencyText->text = std::to_string(StoredBalance()); }

// A label without an animator (the shop page's counter, which the page shakes itself) only shows the number.
void UIGameCurrencyBalance::ShakeCurrency() {
  if (animator) animator->SetTrigger("notEnoughCurrency");
}

// ---- icon beside a number ----

void UIScore::OnFirstFrame() {
  // Checked once here rather than failing every frame.
  if (!icon || !text) {
    Report(engine::LogLevel::Error,
           std::string("no ") + (!icon ? "icon" : "text") + " set; the icon stays where it is");
    // OnFrame uses text and icon without checking them, so it must not run when either is missing.
    SetEnabled(false);
  }
}

void UIScore::OnFrame() {
  int count = text->characterCount();
  // While the count equals length nothing is moved: with length at its default 0, an empty text
  // leaves the icon where the scene put it. A change of digits alone, 10 to 99, also moves
  // nothing.
  if (count == length) return;
  x = 0;
  length = count;
  // One subtraction per step in single precision, as the layout has always been done.
  for (int i = 0; count >= 0 && i <= count; ++i) x -= textSize;
  // The loop includes both ends, so n characters take n + 1 steps: 3 characters at textSize 10
  // give x = -40, and with xOffset 5 the icon goes to -45. The height is kept and z is set to 0.
  engine::Transform* t = icon.Get();
  t->SetLocalPosition({x - xOffset, t->localPosition().y, 0});
}
