#include "game/ui/ui_purchase.h"

void UIPurchase::OnWake() {
  if (!Instance) Instance = this;
}

void UIPurchase::OnUIDisabling(engine::YesNo isFinished) {
  if (isFinished) isFinished(true);
}

VESKO_REGISTER(UIPurchase, "UIPurchase", [](auto& t) { t.Method("OnUIDisabling", &UIPurchase::OnUIDisabling); })
