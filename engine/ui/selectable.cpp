/*
 * Loads lists of calls from data, runs them when a control fires, and keeps the tint and text of
 * those controls up to date. Reading checks each call against the registered types, so a mistake
 * stops the load with the call's index. Running starts again from the stored names and looks the
 * component up afresh. Pointer handlers set a pressed flag, and the after-frame step works out the
 * tint from it and the interactable test. The text field takes its focus from the event system's
 * selection, and shows a change before it runs the change handlers.
 */
#include "engine/ui/selectable.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/core/registry_codec.h"
#include "engine/core/world.h"
#include "engine/data/data_error.h"
#include "engine/input/input.h"
#include "engine/ui/font.h"

namespace engine {

// ---- UIEvent ----

namespace {

// Marks a call that acts on the target object itself. Invoke compares the call's type with it
// before looking for a component.
const std::string kObjectCall = "GameObject";


// Read refuses any other key, so a misspelt optional key fails the load instead of being ignored.
const char* const kCallKeys[] = {"target", "type", "method", "argument"};

// The component a call goes to: of the named type, or the first one with the method.
Component* Receiver(GameObject* go, const std::string& type, const std::string& method) {
  if (!type.empty()) {
    const TypeInfo* t = Registry::Find(type);
    return t ? go->Find(*t) : nullptr;
  }
  // When several components have the method, their order on the object decides.
  for (const auto& c : go->components())
    if (c->Type().FindMethod(method)) return c.get();
  return nullptr;
}

GameObject* ReadObject(const Json& v, LoadContext& ctx) {
  return static_cast<GameObject*>(detail::ResolveReference(v, ctx, nullptr, true, "GameObject"));
}

// The argument as written; a text stays text until the method says it wants an object.
MessageArg ReadArgument(const Json& v, LoadContext& ctx, const std::string& where) {
  if (v.is_boolean()) return v.get<bool>();
  // Integers are tested before numbers in general, because is_number is true for both: 3 becomes
  // an int, 3.0 a float.
  if (v.is_number_integer()) {
    // Each value is compared in the signedness it is stored in, so a huge unsigned one cannot wrap
    // into range. 2147483647 passes and 2147483648 is refused.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())
                               : v.get<int64_t>() < std::numeric_limits<int>::min() ||
                                     v.get<int64_t>() > std::numeric_limits<int>::max())
      ctx.Fail(where + ": the argument " + ShortJson(v) + " is out of range for an int");
    return v.get<int>();
  }
  if (v.is_number()) return v.get<float>();
  if (v.is_string()) return v.get<std::string>();
  // A written null is an empty object reference, which differs from leaving the argument out.
  if (v.is_null()) return Ref<GameObject>();
  if (v.is_object() && v.size() == 1 && v.contains("object")) return Ref<GameObject>(ReadObject(v["object"], ctx));
  // The whole value goes to the resolver here, key included, while the "object" form above is
  // unwrapped first.
  if (v.is_object() && v.size() == 1 && v.contains("template")) return Ref<GameObject>(ReadObject(v, ctx));
  ctx.Fail(where + ": expected an int, a number, a bool, a text or {\"object\": \"id\"} as the argument, got " +
           ShortJson(v));
  throw std::logic_error("LoadContext::Fail returned");
}

std::string Methods(const TypeInfo& type) {
  std::vector<std::string> names;
  for (const TypeInfo* t = &type; t; t = t->base)
    for (const auto& [name, m] : t->methods) names.push_back(name);
  // Sorting brings equal names together, as std::unique drops only neighbours; a name registered
  // on both a type and its base is then listed once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) return "it has none";
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return "it has " + s;
}

}  // namespace

void FieldCodec<UIEvent>::Write(const UIEvent& v, DataOut& data, WriteContext& ctx) {
  Json out = Json::array();
  for (const UIEvent::Call& call : v.calls) {
    Json j = {{"target", ReferenceJson(ctx, call.target.TryGet())}, {"method", call.method}};
    // With no type written, reading the data back searches by method again, as the original call
    // did.
    if (!call.type.empty()) j["type"] = call.type;
    // A call without an argument holds monostate: it matches none of these branches, and no
    // "argument" key is written.
    if (auto* i = std::get_if<int>(&call.argument)) j["argument"] = *i;
    else if (auto* f = std::get_if<float>(&call.argument)) j["argument"] = *f;
    else if (auto* b = std::get_if<bool>(&call.argument)) j["argument"] = *b;
    else if (auto* t = std::get_if<std::string>(&call.argument)) j["argument"] = *t;
    else if (!std::holds_alternative<std::monostate>(call.argument))
      throw DataError("a call of " + call.method + " has an argument that cannot be written");
    out.push_back(std::move(j));
  }
  data.json() = out;
}

UIEvent FieldCodec<UIEvent>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  UIEvent out;
  if (v.is_null()) return out;
  if (!v.is_array()) detail::WrongType(ctx, kName, v);
  for (size_t i = 0; i < v.size(); ++i) {
    const Json& j = v[i];
    std::string where = "call " + std::to_string(i);
    if (!j.is_object()) ctx.Fail(where + ": expected {\"target\", \"method\", ...}, got " + ShortJson(j));
    for (const auto& [key, value] : j.items())
      if (std::find(std::begin(kCallKeys), std::end(kCallKeys), key) == std::end(kCallKeys))
        ctx.Fail(where + ": unknown key " + QuoteText(key) + " (expected target, type, method, argument)");
    if (!j.contains("target")) ctx.Fail(where + ": no \"target\"");
    if (!j.contains("method") || !j["method"].is_string()) ctx.Fail(where + ": \"method\" must be the name of a method");
    UIEvent::Call call;
    call.method = j["method"].get<std::string>();
    GameObject* target = j["target"].is_null() ? nullptr : ReadObject(j["target"], ctx);
    if (!target) ctx.Fail(where + ": the target is null");
    call.target = target;

    // Scene wiring that shows or hides an object needs no component: {"type": "GameObject",
    // "method": "Activate", "argument": true}.
    if (j.contains("type") && j["type"] == kObjectCall) {
      call.type = kObjectCall;
      if (call.method != "Activate") ctx.Fail(where + ": a GameObject call can only be \"Activate\", not " + QuoteText(call.method));
      // Invoke takes this argument with std::get<bool>, which throws on any other kind, so nothing
      // but a bool may pass.
      if (!j.contains("argument") || !j["argument"].is_boolean())
        ctx.Fail(where + ": Activate takes bool; give it an \"argument\" of true or false");
      call.argument = j["argument"].get<bool>();
      out.calls.push_back(std::move(call));
      continue;
    }
    const MethodInfo* method = nullptr;
    if (j.contains("type")) {
      if (!j["type"].is_string()) ctx.Fail(where + ": \"type\" must be a component type name");
      call.type = j["type"].get<std::string>();
      const TypeInfo* type = Registry::Find(call.type);
      if (!type) ctx.Fail(where + ": unknown component type " + QuoteText(call.type));
      // The component must be on the object at load time, even though Invoke looks for it again at
      // each run.
      if (!target->Find(*type)) ctx.Fail(where + ": object '" + target->name + "' has no " + call.type);
      method = type->FindMethod(call.method);
      if (!method)
        ctx.Fail(where + ": " + call.type + " has no method " + QuoteText(call.method) + " to call by name (" +
                 Methods(*type) + ")");
    } else {
      // The component found here serves only to check the method and its argument. call.type stays
      // empty, so Invoke repeats the search.
      Component* c = Receiver(target, "", call.method);
      if (!c) ctx.Fail(where + ": no component of '" + target->name + "' has a method " + QuoteText(call.method));
      method = c->Type().FindMethod(call.method);
    }

    if (j.contains("argument")) {
      call.argument = ReadArgument(j["argument"], ctx, where);
      if (method->argName.empty())
        ctx.Fail(where + ": " + call.method + " takes no argument, got " + ShortJson(j["argument"]));
      // A bare text names an object of the file when the method takes one.
      if (method->argName == "object" && std::holds_alternative<std::string>(call.argument))
        call.argument = Ref<GameObject>(ReadObject(j["argument"], ctx));
    } else if (!method->argName.empty()) {
      ctx.Fail(where + ": " + call.method + " takes " + method->argName + "; give it an \"argument\"");
    }
    if (method->argName == "callback")
      ctx.Fail(where + ": " + call.method + " takes a callback, which data cannot give");
    // This comes after the text-to-object step, so an id written as bare text is judged as the
    // object it names.
    if (!method->Accepts(call.argument))
      ctx.Fail(where + ": " + call.method + " takes " + method->argName + ", not " + ArgKindName(call.argument));
    out.calls.push_back(std::move(call));
  }
  return out;
}

void FieldCodec<UIEvent>::Copy(UIEvent& dst, const UIEvent& src, const RemapFn& remap) {
  // A reference whose object is gone, or whose remapped result is not a GameObject, becomes empty;
  // Invoke skips a call with such a target.
  auto remapObject = [&remap](const Ref<GameObject>& r) {
    GameObject* go = r.TryGet();
    return go ? Ref<GameObject>(dynamic_cast<GameObject*>(remap(go))) : Ref<GameObject>();
  };
  // Only the data calls are replaced; listeners already added to dst stay.
  dst.calls.clear();
  for (const UIEvent::Call& c : src.calls) {
    UIEvent::Call copy = c;
    copy.target = remapObject(c.target);
    if (auto* obj = std::get_if<Ref<GameObject>>(&c.argument)) copy.argument = remapObject(*obj);
    dst.calls.push_back(std::move(copy));
  }
}

void UIEvent::Invoke() {
  // A call may change this list (or destroy its owner at the end of the frame): run a snapshot.
  std::vector<Call> snapshot = calls;
  Event<> listeners = listeners_;
  // Targets and components are looked up one call at a time, so later calls see what earlier ones
  // did to them.
  for (const Call& call : snapshot) {
    GameObject* go = call.target.TryGet();
    if (!go) continue;
    if (call.type == kObjectCall) {
      Ref<GameObject> ref(go);
      World::Guard(nullptr, "Activate", [&] {
        if (GameObject* live = ref.TryGet()) live->Activate(std::get<bool>(call.argument));
      });
      continue;
    }
    Component* c = Receiver(go, call.type, call.method);
    if (!c) {
      Log::Warning("UI event: '" + go->name + "' has no " + (call.type.empty() ? "component" : call.type) +
                   " with a method " + call.method);
      continue;
    }
    // The component is held by reference and asked for again inside the guard, so the call does
    // not rest on the raw pointer.
    Ref<Component> ref(c);
    World::Guard(c, call.method.c_str(), [&] {
      if (Component* live = ref.TryGet()) InvokeMethod(live, call.method, call.argument);
    });
  }
  World::Guard(nullptr, "UI event listener", [&] { listeners.Raise(); });
}

// ---- Selectable ----

VESKO_REGISTER(Selectable, "Selectable", [](auto& t) {
  t.Field("interactable", &Selectable::interactable);
  t.Field("targetGraphic", &Selectable::targetGraphic);
  t.Field("normalColor", &Selectable::normalColor);
  t.Field("pressedColor", &Selectable::pressedColor);
  t.Field("disabledColor", &Selectable::disabledColor);
})

// Asked for every control after every frame: the walk up compares registered types, with no list
// made and no cast tried on each component.
bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  const TypeInfo& group = PanelGroup::StaticType();
  // The walk starts at the control's own object, so a group beside it counts too. One enabled
  // group that is not interactable is enough; a nearer group cannot overrule it.
  for (const Transform* t = transform(); t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (c->Type().IsA(group)) {
        const auto* g = static_cast<const PanelGroup*>(c.get());
        if (g->enabled() && !g->interactable) return false;
      }
  return true;
}

// May return null, which the callers here test: a control without a graphic still works, untinted.
Graphic* Selectable::Target() const {
  if (Graphic* g = targetGraphic.TryGet()) return g;
  return static_cast<Graphic*>(gameObject()->Find(Graphic::StaticType()));
}

void Selectable::ApplyTint() {
  Graphic* g = Target();
  if (!g) return;
  // Disabled wins over pressed. A control turned off while held shows disabledColor, and
  // pressedColor again if it is turned back on before the release.
  g->tint = !IsInteractable() ? disabledColor : pressed_ ? pressedColor : normalColor;
}

void Selectable::OnAfterFrame() { ApplyTint(); }
// Tints at once instead of waiting for the after-frame step.
void Selectable::OnEnabled() { ApplyTint(); }

void Selectable::OnDisabled() {
  // Without this, a control disabled while held would come back tinted as pressed.
  pressed_ = false;
  // Set directly, since ApplyTint would pick disabledColor for a control that is not interactable.
  if (Graphic* g = Target()) g->tint = normalColor;
}

void Selectable::SetPressed(bool value) {
  // A press on a control that is not interactable is not recorded, while a release clears the flag
  // either way.
  pressed_ = value && IsInteractable();
  ApplyTint();
}

// ---- Button ----

VESKO_REGISTER(Button, "Button", [](auto& t) { t.Field("onClick", &Button::onClick); })

void Button::OnPointerDown(PointerEvent&) { SetPressed(true); }
void Button::OnPointerUp(PointerEvent&) { SetPressed(false); }

void Button::OnPointerClick(PointerEvent&) {
  // Tested again because the control may have been turned off since the press.
  if (IsInteractable()) onClick.Invoke();
}

// ---- InputField ----

VESKO_REGISTER(InputField, "InputField", [](auto& t) {
  t.Field("textComponent", &InputField::textComponent);
  t.Field("placeholder", &InputField::placeholder);
  t.Field("characterLimit", &InputField::characterLimit);
  t.Field("onValueChanged", &InputField::onValueChanged);
  t.Field("onEndEdit", &InputField::onEndEdit);
  // Bound straight to text_, so a loaded value passes neither the limit nor onValueChanged;
  // OnFirstFrame cuts it later.
  t.Field("text", &InputField::text_);
  // Registered so that a UIEvent in the data can call it by name.
  t.Method("SetText", &InputField::SetText);
})

namespace {

// Byte length of the first `count` code points of `s`.
size_t PrefixBytes(const std::string& s, int count) {
  // Bytes whose top bits are 10 continue a character and are skipped with it, so valid text is not
  // cut inside one. For a one-byte, a two-byte and a one-byte letter with a count of 2, i goes to
  // 1, then 3. A count past the end gives the full length.
  size_t i = 0;
  for (int n = 0; i < s.size() && n < count; ++n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// Counts the bytes that start a character, the same measure PrefixBytes uses, so typing and
// SetText agree on the limit.
int CodePoints(const std::string& s) {
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Each code point of `s` as its own UTF-8 text; invalid bytes are dropped by the decoder's
// replacement, so nothing half-encoded reaches the field.
std::vector<std::string> Characters(const std::string& s) {
  std::vector<std::string> out;
  for (uint32_t cp : DecodeUtf8(s)) {
    if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) continue;  // control keys act through Input's keys
    std::string c;
    // The code point is encoded back to UTF-8, six bits to each continuation byte: 0xE9 gives 0xC3
    // 0xA9, and 0x20AC gives 0xE2 0x82 0xAC.
    if (cp < 0x80) {
      c += static_cast<char>(cp);
    } else if (cp < 0x800) {
      c += static_cast<char>(0xC0 | (cp >> 6));
      c += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      c += static_cast<char>(0xE0 | (cp >> 12));
      c += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      c += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      c += static_cast<char>(0xF0 | (cp >> 18));
      c += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      c += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      c += static_cast<char>(0x80 | (cp & 0x3F));
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

std::string InputField::Limited(const std::string& value) const {
  // A negative limit also means none.
  if (characterLimit <= 0) return value;
  return value.substr(0, PrefixBytes(value, characterLimit));
}

void InputField::Show() {
  if (Text* t = textComponent.TryGet()) t->text = text_;
  if (Graphic* p = placeholder.TryGet()) p->SetEnabled(text_.empty());
}

void InputField::SetText(const std::string& value) {
  std::string next = Limited(value);
  // Compared after the cut: with a limit of 3 and "abc" held, setting "abcd" is no change. This
  // also ends the recursion when a handler sets the same text again.
  if (next == text_) {
    Show();
    return;
  }
  text_ = std::move(next);
  Show();
  onValueChanged.Invoke();
}

bool InputField::isFocused() const {
  // The first test matters when nothing is selected: a missing object would otherwise equal the
  // null selection.
  return gameObject() && EventSystem::Selected() == gameObject();
}

void InputField::OnFirstFrame() {
  // Data may set a text longer than the limit; the field never holds more.
  text_ = Limited(text_);
  Show();
}

void InputField::OnFrame() {
  if (!isFocused()) return;
  if (!IsInteractable()) {
    EventSystem::Select(nullptr);
    return;
  }
  for (const std::string& c : Characters(Input::TypedText())) {
    // Counted anew for each character, since a handler may have changed the text. With a limit of
    // 5 and 4 held, two typed characters add only the first.
    if (characterLimit > 0 && CodePoints(text_) >= characterLimit) break;
    text_ += c;
    Show();
    onValueChanged.Invoke();
    if (!isFocused()) return;  // a handler ended the edit
  }
  // Handled after the typed text, so it can remove a character that arrived in the same frame.
  if (Input::KeyPressed(Key::Backspace) && !text_.empty()) {
    // Steps back from the last byte to the one that starts the character: for a one-byte and a
    // two-byte letter, cut goes from 2 to 1 and one byte is left.
    size_t cut = text_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
    text_.erase(cut);
    Show();
    onValueChanged.Invoke();
    // A handler may have moved the selection elsewhere, and Enter below would then clear it.
    if (!isFocused()) return;
  }
  if (Input::KeyPressed(Key::Enter)) EventSystem::Select(nullptr);
}

void InputField::OnPointerClick(PointerEvent&) {
  if (IsInteractable()) EventSystem::Select(gameObject());
}

void InputField::OnSelect() { editing_ = true; }

void InputField::OnDeselect() {
  if (!editing_) return;
  // Cleared before the handlers run, so a deselect they cause does not run onEndEdit twice for one
  // edit.
  editing_ = false;
  onEndEdit.Invoke();
}

void InputField::OnDisabled() {
  Selectable::OnDisabled();
  // Put away quietly: the scene may be going down, so no handler runs.
  editing_ = false;
  // editing_ must already be false here, or an OnDeselect that follows from this would run
  // onEndEdit.
  if (isFocused()) EventSystem::Select(nullptr);
}

}  // namespace engine
