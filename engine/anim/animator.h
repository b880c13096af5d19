#pragma once
// The animator: a state machine of clips driven by parameters, posing the transforms below its object
// and calling methods by name at clip times.
//
// Controller: the field "controller" names "assets/Resources/<controller>.json" (see
// engine/anim/animator_graph.h for the format). It is read on first use and shared by every
// animator naming it; a broken file is logged once as an error and that animator then does nothing.
//
// Bones: the field "bones" is a list of {"bone": "LeftFoot", "path": "Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot"},
// paths by child name from the animator's object ("" is the object itself). They are resolved in the first
// frame (or on the first BoneTransform before it); a path that finds nothing is logged once and left
// unmapped. An animator with a bone map is a humanoid.
//
// Advancing: the frame's "animation" step (AdvanceAll) advances every enabled animator on
// an active object by FrameClock().frameTime * speed, once per frame: transitions first (one per advance), then
// the state's play time, then the clip's curves, then the clip events passed. A zero step (time scale 0,
// speed 0) leaves everything as it is. Animators apply no root motion: clips move bones, never the
// animator's own object unless a curve names it. Physics steps run before the animators in a frame, so
// what they read of a pose is the previous frame's. Each enable starts the default state from time 0; parameter values
// are kept.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"

namespace engine {

enum class Bone {
  Hips,
  Spine,
  Chest,
  Neck,
  Head,
  LeftShoulder,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightShoulder,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
  Count
};

// "LeftFoot" for Bone::LeftFoot, and back (false when the name is not a bone).
const char* BoneName(Bone bone);
bool BoneFromName(const std::string& name, Bone& out);

// A bone in data: its name ("LeftFoot").
template <>
struct FieldCodec<Bone> {
  static constexpr const char* kName = "bone name";
  static Bone Read(const DataValue& v, LoadContext& ctx);
  static void Write(const Bone& v, DataOut& out, WriteContext&);
  static void Copy(Bone& dst, const Bone& src, const RemapFn&) { dst = src; }
};

// One entry of an animator's bone map.
struct AnimatorBone {
  Bone bone = Bone::Hips;
  std::string path;
};

template <>
struct FieldCodec<AnimatorBone> {
  static constexpr const char* kName = "{\"bone\": name, \"path\": \"Child/GrandChild\"}";
  static AnimatorBone Read(const DataValue& v, LoadContext& ctx);
  static void Write(const AnimatorBone& v, DataOut& out, WriteContext&);
  static void Copy(AnimatorBone& dst, const AnimatorBone& src, const RemapFn&) { dst = src; }
};

class AnimatorGraph;
struct AnimatorRuntime;

class Animator : public Component {
  VESKO_COMPONENT(Animator, Component)
 public:
  Animator();
  ~Animator() override;

  std::string controller;  // path under Resources, e.g. "Animators/Runner"
  float speed = 1;
  // Off: the animator pauses while nothing below it is drawn (every renderer disabled or inactive). A
  // skeleton that is never drawn but that something follows keeps it on.
  bool alwaysAnimate = true;
  std::vector<AnimatorBone> bones;

  // 32-bit FNV-1a over the name's bytes; parameters are keyed by it.
  static int StringToHash(const std::string& name);

  // Unknown parameters (or one of another kind) are logged once per name or id and ignored.
  void SetFloat(int id, float v);
  void SetFloat(const std::string& name, float v);
  void SetBool(int id, bool v);
  void SetBool(const std::string& name, bool v);
  // A trigger stays armed until a transition that tests it is taken, or until ResetTrigger.
  void SetTrigger(int id);
  void SetTrigger(const std::string& name);
  void ResetTrigger(int id);
  void ResetTrigger(const std::string& name);
  float GetFloat(int id) const;
  float GetFloat(const std::string& name) const;
  bool GetBool(int id) const;
  bool GetBool(const std::string& name) const;
  bool GetTrigger(int id) const;
  bool GetTrigger(const std::string& name) const;
  bool HasParameter(int id) const;
  bool HasParameter(const std::string& name) const;

  // The state playing, or "" without a controller.
  std::string CurrentStateName() const;
  // Seconds of clip play time since the current state began (state and animator speeds applied;
  // neither wrapped at a loop nor held at the clip's end).
  float CurrentStateTime() const;
  // Play time over the clip's length (1 = one pass).
  float CurrentNormalizedTime() const;
  // Starts `state` from time 0 now (no transition); an unknown state is logged and ignored.
  void Play(const std::string& state);

  // nullptr when the bone is not mapped or its transform is gone.
  Transform* BoneTransform(Bone bone) const;
  bool isHuman() const;

  // Advances every enabled animator on an active object: the frame's "animation" step.
  static void AdvanceAll();
  // Advances by `seconds` of animation time (what the animation step does with FrameClock().frameTime * speed).
  void Advance(float seconds);

  void OnEnabled() override;
  void OnDisabled() override;
  void OnFirstFrame() override;

 private:
  const AnimatorGraph* Controller() const;
  // Index of the parameter, or -1 (logged once) when it is missing or of another kind; kind -1 = any.
  int FindParameter(int id, const std::string* name, int kind) const;
  void WarnOnce(const std::string& key, const std::string& text) const;
  void ApplyCurves(float clipTime);
  void FireEvents(float from, float to, bool inclusive);
  // What a curve of `clip` animates: found by path once, then kept (found again once it is gone).
  Transform* CurveTarget(int clip, size_t curve, const std::string& path) const;
  void ResolveBones() const;
  void EnterState(int state);

  mutable std::unique_ptr<AnimatorRuntime> rt_;
};

}  // namespace engine
