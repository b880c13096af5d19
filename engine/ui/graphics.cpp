#include "engine/ui/graphics.h"

namespace engine {
VESKO_REGISTER(Canvas, "Canvas", [](auto& t) { t.Field("sortingOrder", &Canvas::sortingOrder); })
VESKO_REGISTER(Graphic, "Graphic", [](auto& t) {
  t.Field("color", &Graphic::color);
  t.Field("raycastTarget", &Graphic::raycastTarget);
})
VESKO_REGISTER(Image, "Image", [](auto& t) {
  t.Field("sprite", &Image::sprite);
  t.Field("fillAmount", &Image::fillAmount);
})
VESKO_REGISTER(Text, "Text", [](auto& t) {
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
})
}  // namespace engine
