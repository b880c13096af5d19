#pragma once
// Labels for the score, the best score, the coin balance and the gems, and an icon that keeps to the
// left of a number whose width changes.
#include "engine/anim/animator.h"
#include "engine/core/event.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class UIGamePlayScore : public engine::Component {
  VESKO_COMPONENT(UIGamePlayScore, engine::Component)
 public:
  static inline engine::Ref<UIGamePlayScore> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  engine::Ref<engine::Text> currentScoreText;
  engine::Ref<engine::Text> bestScoreText;

  void OnWake() override;

  // Each returns the label written, or an empty handle when no screen is registered.
  static engine::Ref<engine::Text> UpdateCurrentScore(double score);
  static engine::Ref<engine::Text> UpdateBestScore(int score);
};

class UIGameOverScore : public engine::Component {
  VESKO_COMPONENT(UIGameOverScore, engine::Component)
 public:
  static inline engine::Ref<UIGameOverScore> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  engine::Ref<engine::Text> currentScoreText;
  engine::Ref<engine::Text> currentScoreText2;
  engine::Ref<engine::Text> bestScoreText;
  engine::Ref<engine::Text> bestScoreText2;

  void OnWake() override;

  static engine::Ref<engine::Text> UpdateCurrentScore(double score);
  // "BEST " and the number, into both best labels.
  static engine::Ref<engine::Text> UpdateBestScore(int score);
};

class UIGamePlayCurrency : public engine::Component {
  VESKO_COMPONENT(UIGamePlayCurrency, engine::Component)
 public:
  static inline engine::Ref<UIGamePlayCurrency> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  engine::Ref<engine::Text> currencyText;

  void OnWake() override;

  // The compact form (1.5K) through the registry's currency controller.
  static void UpdateCurrency(int balance);
};

class UIGameplayGemsCurrency : public engine::Component {
  VESKO_COMPONENT(UIGameplayGemsCurrency, engine::Component)
 public:
  static inline engine::Ref<UIGameplayGemsCurrency> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  engine::Ref<engine::Text> currencyText;

  void OnWake() override;

 private:
  static void UpdateCurrency(int balance);
};

class UIPurchasePageCurrency : public engine::Component {
  VESKO_COMPONENT(UIPurchasePageCurrency, engine::Component)
 public:
  static inline engine::Ref<UIPurchasePageCurrency> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  engine::Ref<engine::Text> currencyText;
  engine::Ref<engine::Animator> anim;

  void OnWake() override;

 private:
  static void UpdateCurrency(int balance);
  static void NotEnoughCurrency();
};

// A coin balance label that follows the shop's balance events while enabled.
class UIGameCurrencyBalance : public engine::Component {
  VESKO_COMPONENT(UIGameCurrencyBalance, engine::Component)
 public:
  engine::Ref<engine::Text> currencyText;
  engine::Ref<engine::Animator> animator;

  void OnEnabled() override;
  void OnFirstFrame() override;
  void OnDisabled() override;

  // The stored balance, plain; the event's news is only the cue to read it.
  void UpdateCurrency();
  void ManualUpdateCurrency();
  void ShakeCurrency();

 private:
  engine::EventToken balanceToken_ = 0;
  engine::EventToken notEnoughToken_ = 0;
};

// Keeps `icon` left of `text`: moved only when the character count changes.
class UIScore : public engine::Component {
  VESKO_COMPONENT(UIScore, engine::Component)
 public:
  engine::Ref<engine::Transform> icon;
  engine::Ref<engine::Text> text;
  float textSize = 0;
  float xOffset = 0;
  float x = 0;
  int length = 0;

  void OnFirstFrame() override;
  void OnFrame() override;
};
