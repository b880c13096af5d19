#pragma once
// An object that walks the active navigation mesh toward a destination, steered together with every
// other agent (avoidance, acceleration, braking). Paths are planned at once, never over several frames.
// The object's position is the agent's feet. Enabling an agent puts it on the mesh where its object
// stands (and installs NavMesh's frame step); an object moved by a script takes the agent with it.
#include <cstdint>

#include "engine/nav/nav_mesh.h"

namespace engine {

namespace nav_detail {
struct Crowd;
}

class NavWalker : public Component {
  VESKO_COMPONENT(NavWalker, Component)
 public:
  float speed = 3.5f;
  float acceleration = 8;
  float angularSpeed = 120;  // degrees per second
  float stoppingDistance = 0;
  float radius = 0.5f;
  float height = 2;
  bool autoBraking = true;
  bool obstacleAvoidance = true;
  bool updatePosition = true;
  bool updateRotation = true;

  // Plans a path to the mesh point nearest `target`. Asking again for (nearly) the same point keeps
  // the path in progress. False when the agent is off the mesh or `target` is not near the mesh.
  bool SetDestination(const vec3& target);
  vec3 destination() const { return destination_; }
  void ResetPath();
  bool isStopped() const { return stopped_; }
  void SetIsStopped(bool value) { stopped_ = value; }
  // A path is being followed (false once arrived, after ResetPath or Warp).
  bool hasPath() const;
  bool pathPending() const { return false; }
  // Along the path to its end; 0 without a path.
  float remainingDistance() const;
  vec3 velocity() const;
  // Puts the agent (and its object, with updatePosition) on the mesh point nearest `position`,
  // dropping its path. False when the agent is disabled or no mesh point is near.
  bool Warp(const vec3& position);
  bool isOnNavMesh() const;
  // Where the simulation has the agent (its object follows with updatePosition).
  vec3 nextPosition() const;

  void OnEnabled() override;
  void OnDisabled() override;
  ~NavWalker() override;

 private:
  friend struct nav_detail::Crowd;
  int slot_ = -1;      // index in the crowd, -1 when off the mesh
  int listIndex_ = -1; // index in the enabled-agent list, -1 when not listed
  vec3 destination_{0};
  vec3 plannedTarget_{0};  // the destination the current path was planned for
  vec3 pathEnd_{0};        // where the current path ends on the mesh
  vec3 lastPosition_{0};   // simulated position before this step
  bool hasDestination_ = false;
  bool pathValid_ = false;
  bool arrived_ = false;
  bool continuePlanning_ = false;  // the path stops short of pathEnd for length, not for reachability
  bool stopped_ = false;
  bool warned_ = false;
  uint64_t writtenVersion_ = 0;
};

}  // namespace engine
