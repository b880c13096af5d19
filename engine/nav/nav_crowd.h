#pragma once
// Inside the navigation layer: the active mesh, its query object and the crowd that steers the agents.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "engine/nav/nav_walker.h"

namespace engine::nav_detail {

struct Crowd {
  // Polygons a planned path may hold (longer searches end partial and are planned on later).
  static constexpr int kMaxPathPolys = 4096;
  static constexpr int kMaxSearchNodes = 8192;
  // The crowd corridor holds 256 polygons; a longer path is handed over in pieces.
  static constexpr int kMaxCorridorPolys = 250;
  static constexpr int kInitialCapacity = 256;
  // Detour sizes its neighbour grid's cells from this (three times it). Each agent's neighbour search stops
  // at 32 agents, which a dense crowd fills from the first cells it reads: fewer, larger cells fill it
  // sooner. A crowd of 32 agents or fewer finds the same neighbours whatever the cells. (Agents are put
  // on the mesh at mesh points, so the wider placement search Detour also derives from it finds the same
  // polygons.)
  static constexpr float kCrowdMaxRadius = 4.0f;

  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  dtCrowd* crowd = nullptr;
  int capacity = 0;
  int polygons = 0;
  const NavMeshBaker* owner = nullptr;  // compared only, never reached through
  std::vector<NavWalker*> agents;      // every enabled agent, on the mesh or not
  std::vector<dtPolyRef> pathPolys;
  std::vector<float> straight;
  std::vector<unsigned char> straightFlags;

  Crowd();
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;
  // The navigation's launch state, owned by the world (which is never freed: agents and surfaces may
  // outlive static destruction order at exit).
  static Crowd& Get();

  // Takes `newMesh` as the active mesh (nullptr clears) and puts every enabled agent on it.
  void SetMesh(dtNavMesh* newMesh, const NavMeshBaker* newOwner, int polygonCount);

  // Nearest mesh point within maxDistance (Euclidean); false without one.
  bool Nearest(const vec3& p, float maxDistance, dtPolyRef& ref, vec3& out) const;

  void Enlist(NavWalker* a);
  void Delist(NavWalker* a);
  // Puts `a` on the mesh at the point nearest `p`; warns once when it cannot.
  bool Place(NavWalker* a, const vec3& p);
  void Unplace(NavWalker* a);
  // Plans from the agent's simulated position to `target` (already the raw destination).
  bool Plan(NavWalker* a, const vec3& target);
  void StopMoving(NavWalker* a);
  float Remaining(const NavWalker* a);
  void Tick();

 private:
  bool MakeCrowd(int withCapacity);
  void FreeAll();
  void Prepare(NavWalker* a);
  void Resolve(NavWalker* a);
  void Write(NavWalker* a, float dt);
  void SyncExternalMove(NavWalker* a);
  dtCrowdAgentParams ParamsFor(const NavWalker* a) const;
};

}  // namespace engine::nav_detail
