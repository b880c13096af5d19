/*
 * Picks one variant each of hair, shoes and dress plus a body colour, shows them, and tells the
 * runner which heel set to build. Choose turns a configured index into a usable one or -1, and
 * Show and the colour step skip -1. The shoe index is used twice, for the visible shoes and for
 * InitialiseHeels, so it is drawn once and kept.
 */
#include "game/gameplay/player_skin_view.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/gameplay/player_view.h"

VESKO_REGISTER(PlayerSkinView, "PlayerSkinView", [](auto& t) {
  t.Field("dressIndex", &PlayerSkinView::dressIndex);
  t.Field("hairIndex", &PlayerSkinView::hairIndex);
  t.Field("shoeIndex", &PlayerSkinView::shoeIndex);
  t.Field("bodyIndex", &PlayerSkinView::bodyIndex);
  t.Field("hairs", &PlayerSkinView::hairs);
  t.Field("shoes", &PlayerSkinView::shoes);
  t.Field("dresses", &PlayerSkinView::dresses);
  t.Field("bodyColors", &PlayerSkinView::bodyColors);
  t.Field("bodyMesh", &PlayerSkinView::bodyMesh);
  t.Field("bodyParts", &PlayerSkinView::bodyParts);
  t.Field("playerView", &PlayerSkinView::playerView);
  // After PlayerView's first frame.
  t.Order(10);
})

namespace {
// `fixed`, or a random index below `count` when negative; -1 (nothing shown) for an empty list or a
// fixed index outside it, with a log line.
int Choose(const std::string& owner, int fixed, size_t count, const char* what) {
  if (count == 0) {
    engine::Log::Warning("PlayerSkinView on '" + owner + "': no " + what + "; showing none");
    return -1;
  }
  // A list of 4 gives 0 to 3. This relies on Range leaving out its upper bound.
  if (fixed < 0) return engine::Random::Range(0, static_cast<int>(count));
  // A fixed index is not clamped: 7 in a list of 4 gives -1 and a warning, not the last entry.
  if (fixed >= static_cast<int>(count)) {
    engine::Log::Warning("PlayerSkinView on '" + owner + "': " + what + " " + std::to_string(fixed) + " of " +
                         std::to_string(count) + " does not exist; showing none");
    return -1;
  }
  return fixed;
}

void Show(const std::vector<engine::Ref<engine::GameObject>>& list, int index) {
  // Checks only for the negative result, so the index must come from Choose with this same list's
  // size. An empty reference in the list shows nothing.
  if (index >= 0)
    if (engine::GameObject* go = list[index].TryGet()) go->Activate(true);
}
}  // namespace

void PlayerSkinView::OnFirstFrame() {
  const std::string& owner = gameObject()->name;
  // Taken from the runner's own object, replacing any value the field had.
  playerView = Find<PlayerView>();
  // Every variant is hidden first, so whatever the template left visible cannot show beside the
  // chosen one.
  for (const auto* list : {&hairs, &shoes, &dresses})
    for (const auto& variant : *list)
      if (engine::GameObject* go = variant.TryGet()) go->Activate(false);

  int shoe = Choose(owner, shoeIndex, shoes.size(), "shoes");
  int hair = Choose(owner, hairIndex, hairs.size(), "hair");
  Show(hairs, hair);
  Show(shoes, shoe);
  Show(dresses, Choose(owner, dressIndex, dresses.size(), "dress"));

  int body = Choose(owner, bodyIndex, bodyColors.size(), "body colour");
  if (body >= 0) {
    // The colour is set through the drawer's material, and a missing body mesh does not stop the
    // other parts from taking it.
    if (bodyMesh)
      bodyMesh->material().SetColor("_BaseColor", bodyColors[body]);
    else
      engine::Log::Warning("PlayerSkinView on '" + owner + "': no bodyMesh; the body keeps its colour");
    // Each part's own material instance, as for the body.
    for (const auto& part : bodyParts)
      if (engine::Drawer* r = part.TryGet()) r->material().SetColor("_BaseColor", bodyColors[body]);
  }

  // The look is already complete here; without a PlayerView just the heels are left out.
  if (!playerView) {
    engine::Log::Error("PlayerSkinView on '" + owner + "': no PlayerView on the runner; no heels set up");
    return;
  }
  if (shoe < 0) {
    engine::Log::Warning("PlayerSkinView on '" + owner + "': no shoes chosen; using heel set 0");
    // The heels still need a valid set. With shoeIndex 7 and 4 shoes, no shoes are shown and
    // InitialiseHeels gets 0.
    shoe = 0;
  }
  playerView->InitialiseHeels(shoe);
}
