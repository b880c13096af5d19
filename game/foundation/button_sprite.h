#pragma once
// A tap button made of a world-space sprite: a press over its box collider tints it with `hoverColor`,
// any release over it clicks, and sliding off returns it to `normalColor` without a click.
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/drawer.h"

class ButtonSprite : public engine::Component {
  VESKO_COMPONENT(ButtonSprite, engine::Component)
 public:
  // One handler wired in the scene: `method` called by name, with no argument, on `target`'s components.
  struct Handler {
    engine::Ref<engine::GameObject> target;
    std::string method;
  };

  engine::Ref<engine::SpriteDrawer> targetGraphic;
  engine::Ref<engine::BoxCollider> boxCollider;
  engine::Color normalColor = engine::Color::White();
  engine::Color hoverColor = engine::Color::White();
  float fadeDuration = 0.1f;
  std::vector<Handler> onClick;
  engine::Ref<engine::Camera> cam;
  bool isHovered = false;

  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void Click();
};

// Data: {"target": object reference, "method": "Name"}.
template <>
struct engine::FieldCodec<ButtonSprite::Handler> {
  static constexpr const char* kName = "{\"target\": object, \"method\": name}";
  static ButtonSprite::Handler Read(const DataValue& v, LoadContext& ctx);
  static void Copy(ButtonSprite::Handler& dst, const ButtonSprite::Handler& src, const RemapFn& remap) {
    FieldCodec<Ref<GameObject>>::Copy(dst.target, src.target, remap);
    dst.method = src.method;
  }
};
