#pragma once
// Animator controllers: parameters, states, transitions and clips, read from
// "assets/Resources/<path>.json" (comments allowed):
//
//   { "parameters": [ { "name": "Run", "kind": "bool", "default": false },      // kind: float, bool, trigger
//                     { "name": "RunSpeed", "kind": "float", "default": 1 } ],
//     "defaultState": "idle",                                                    // defaults to the first state
//     "states": [ { "name": "idle", "clip": "idle", "speed": 1, "loop": true },   // clip optional, speed 1,
//                 { "name": "run", "clip": "run", "speedParameter": "RunSpeed" } ], // loop false
//     "transitions": [
//       { "from": "any", "to": "run", "conditions": [ { "parameter": "Run", "is": true } ] },
//       { "from": "run", "to": "idle", "conditions": [ { "parameter": "RunSpeed", "less": 0.1 } ] },
//       { "from": "attack", "to": "run", "exitTime": 1 } ],                      // normalised time
//     "clips": {
//       "run": { "length": 0.6,
//                "curves": [ { "path": "Hips/LeftUpperLeg", "property": "localRotation",
//                              "keys": [ { "time": 0, "value": [30, 0, 0] }, { "time": 0.3, "value": [-30, 0, 0] } ] } ],
//                "events": [ { "time": 0.3, "method": "Step", "arg": 1 } ] } } }
//
// Conditions: {"parameter": bool, "is": true|false}, {"parameter": trigger} (armed), {"parameter": float,
// "greater": n} or "less": n. A transition needs conditions, an exit time or both; all must hold.
// Transitions from "any" are tried before those of the current state, each group in file order, and never
// lead back into the state already playing. The first that holds is taken (instantly) and consumes the
// triggers it tests.
// Curves: "path" by child names from the animator's object ("" = itself); "property" is "localPosition",
// "localScale" ([x, y, z] values), "localRotation" (Euler degrees, slerped between keys), "active" (bool
// values, held until the next key) or a registered number or bool field with "component": "Type" and
// "field": "name". Values between keys are linear; before the first key and after the last they hold.
// Events: "time" in clip seconds, "method" called by name on the animator's object (GameObject::Send),
// "arg" optional: a whole number (int), another number (float), text or bool.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/message.h"

namespace engine {

enum class AnimatorParameterKind { Float, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  int id = 0;
  AnimatorParameterKind kind = AnimatorParameterKind::Float;
  float defaultFloat = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  enum class Test { IsTrue, IsFalse, Greater, Less };
  int parameter = 0;  // index into parameters
  Test test = Test::IsTrue;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  // state index, -1 = any state
  int to = 0;
  bool hasExitTime = false;
  float exitTime = 0;
  std::vector<AnimatorCondition> conditions;
};

struct AnimationCurve {
  enum class Property { LocalPosition, LocalRotation, LocalScale, Active, Field };
  std::string path;
  Property property = Property::LocalPosition;
  std::string component;  // Field only
  std::string field;      // Field only
  bool boolField = false; // Field only: a bool field (stepped) rather than a number
  std::vector<float> times;         // ascending
  std::vector<vec3> vectors;     // positions and scales
  std::vector<quat> rotations;
  std::vector<float> numbers;       // active flags (0 or 1) and fields
  // Rotations: from key i to key i + 1, whether the second is taken negated (the short way round), whether
  // they are so close that the blend is linear, else the angle between them and its sine. Worked out once
  // at load, so that a frame's blend costs two sines instead of an arc cosine and three sines.
  struct Arc {
    bool flip = false;
    bool linear = false;
    float angle = 0;
    float sine = 0;
  };
  std::vector<Arc> arcs;
};

struct AnimationEvent {
  float time = 0;
  std::string method;
  MessageArg arg;
};

// Where a curve stands at one clip time: the keys either side, the blend between them, and the blended
// value of a position, scale or rotation curve.
struct CurveSample {
  size_t i = 0, j = 0;
  float blend = 0;
  vec3 vector{0};
  quat rotation{1, 0, 0, 0};
};

struct AnimationClip {
  std::string name;
  float length = 1;
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;  // by time
  // The curves sampled at the clip time last asked for (bit for bit): the animators that play this clip in
  // step (runners started together) share one sampling a frame. The samples depend on nothing but the
  // curves, which never change once read, and the time.
  struct Sampled {
    bool valid = false;
    uint32_t timeBits = 0;
    std::vector<CurveSample> curves;
  };
  mutable Sampled sampled;
};

struct AnimatorState {
  std::string name;
  int clip = -1;  // index into clips, -1 = none
  float speed = 1;
  int speedParameter = -1;  // float parameter multiplying the speed, -1 = none
  bool loop = false;
};

class AnimatorGraph {
 public:
  // The controller at "<asset root>/Resources/<path>.json", read once and kept until the Resources cache
  // is cleared. Throws DataError naming the file and the problem.
  static std::shared_ptr<const AnimatorGraph> Load(const std::string& path);

  std::string file;
  std::vector<AnimatorParameter> parameters;
  std::map<int, int> parameterById;  // id -> index
  std::vector<int> parameterIds;     // the parameters' ids in their order, for the animators' lookups
  std::vector<AnimatorState> states;
  std::vector<AnimationClip> clips;
  std::vector<AnimatorTransition> transitions;  // any-state ones first, then by file order
  // Per state, the transitions that may leave it, in the order they are tried (indices into transitions):
  // an advance tries these alone rather than every transition of the controller.
  std::vector<std::vector<int>> leaving;
  int defaultState = 0;

  int FindState(const std::string& name) const;
  // Index of the parameter with this id, or -1. A scan: controllers hold a handful of parameters, and the
  // game sets some on every runner every frame.
  int ParameterIndex(int id) const {
    for (size_t i = 0; i < parameterIds.size(); ++i)
      if (parameterIds[i] == id) return static_cast<int>(i);
    return -1;
  }
};

}  // namespace engine
