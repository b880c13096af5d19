#pragma once
// Controls: buttons and text input fields, and the bindings they call.
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/registry.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"

namespace engine {

// A list of calls set in the data, each a registered method of a component on some object, with the
// argument the binding supplies, plus listeners added in code. Data:
//   [ {"target": "<object ref>", "type": "UIButton", "method": "DeactiveButton", "argument": <value>} ]
// "type" may be left out to take the first component of the target with that method; "argument" is
// left out for methods without one, or is an int, a float, a bool, a text or an object reference (an
// object of the file by id, {"object": "id"} when the method takes an object and a bare string would
// be read as text). The loader refuses a method the type does not have or an argument it does not take.
// A call of type "GameObject" shows or hides its target itself: method "Activate", a bool argument.
class UIEvent {
 public:
  struct Call {
    Ref<GameObject> target;
    std::string type;  // may be empty
    std::string method;
    MessageArg argument;
  };
  std::vector<Call> calls;

  // Runs the data calls in order, then the listeners. A call whose target is gone is skipped.
  void Invoke();
  EventToken AddListener(std::function<void()> fn) { return listeners_.Add(std::move(fn)); }
  void RemoveListener(EventToken token) { listeners_.Remove(token); }
  void RemoveAllListeners() { listeners_.Clear(); }

 private:
  Event<> listeners_;
};

template <>
struct FieldCodec<UIEvent> {
  static constexpr const char* kName = "list of calls";
  static UIEvent Read(const DataValue& v, LoadContext& ctx);
  // Data calls only; an argument that is an object or a callback cannot be written.
  static void Write(const UIEvent& v, DataOut& out, WriteContext& ctx);
  // Targets inside a copied hierarchy are remapped; listeners are not copied.
  static void Copy(UIEvent& dst, const UIEvent& src, const RemapFn& remap);
};

// Something the player can press. While pressed, the target graphic is tinted with pressedColor;
// when not interactable it is tinted with disabledColor and ignores taps.
class Selectable : public Component {
  VESKO_COMPONENT(Selectable, Component)
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;  // defaults to the graphic on the same object
  Color normalColor = Color::White();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // interactable, and no PanelGroup above says otherwise.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  // The tint follows interactable (and panel groups) after every frame's game code.
  void OnAfterFrame() override;
  void OnEnabled() override;
  void OnDisabled() override;

 protected:
  Graphic* Target() const;
  void ApplyTint();
  void SetPressed(bool value);

 private:
  bool pressed_ = false;
};

class Button : public Selectable, public PressReceiver, public ReleaseReceiver, public TapReceiver {
  VESKO_COMPONENT(Button, Selectable)
 public:
  UIEvent onClick;

  void OnPointerDown(PointerEvent& e) override;
  void OnPointerUp(PointerEvent& e) override;
  // Runs onClick when interactable.
  void OnPointerClick(PointerEvent& e) override;
};

// A one-line text field. A tap selects it for editing; typed text (Input::TypedText) goes into it,
// Backspace removes the last character, Return or a tap elsewhere ends the edit. textComponent shows
// the text (or placeholder while the text is empty). onValueChanged runs after every change (each
// typed character, each Backspace, SetText), onEndEdit when an edit ends.
class InputField : public Selectable, public TapReceiver, public SelectReceiver, public DeselectReceiver {
  VESKO_COMPONENT(InputField, Selectable)
 public:
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  int characterLimit = 0;  // 0: no limit
  UIEvent onValueChanged;
  UIEvent onEndEdit;

  const std::string& text() const { return text_; }
  // Sets the text (cut to the limit) and shows it; runs onValueChanged when it changed.
  void SetText(const std::string& value);
  bool isFocused() const;

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnDisabled() override;
  void OnPointerClick(PointerEvent& e) override;
  void OnSelect() override;
  // Ends the edit and runs onEndEdit.
  void OnDeselect() override;

 private:
  std::string Limited(const std::string& value) const;
  void Show();
  std::string text_;
  bool editing_ = false;
};

}  // namespace engine
