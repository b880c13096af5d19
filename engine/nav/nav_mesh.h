#pragma once
// The navigation mesh: surfaces that build it from level boxes, the queries on it, and the agents
// that walk it (nav_mesh_agent.h). One mesh is active at a time; bots race on it.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/registry.h"

namespace engine {

// A box that navigation treats as walkable ground though physics does not know it (a bridge drawn
// over a gap, for instance). Placed like a BoxCollider: center and size in its object's space.
class NavMeshWalkable : public Component {
  VESKO_COMPONENT(NavMeshWalkable, Component)
 public:
  vec3 center{0};
  vec3 size{1};
};

// Builds the active navigation mesh from the boxes under its object: every enabled, solid BoxCollider
// on the layers of layerMask, plus every enabled NavMeshWalkable (whatever its layer). Colliders on
// objects that carry a NavWalker are skipped, so runners never become ground.
class NavMeshBaker : public Component {
  VESKO_COMPONENT(NavMeshBaker, Component)
 public:
  int layerMask = -1;  // bit i = layer i
  float agentRadius = 0.4f;
  float agentHeight = 2;
  float maxSlope = 45;  // degrees
  float stepHeight = 0.6f;
  float cellSize = 0.2f;
  float cellHeight = 0.1f;

  // Replaces the active mesh with one built now; with nothing to build from, or bad settings, it
  // logs why and leaves no mesh. Agents already enabled are placed on the new mesh.
  void BuildNavMesh();
  // BuildNavMesh, except that a mesh built earlier under the same key from exactly the same boxes and
  // settings is taken again instead of being rebuilt; a new build is kept for later. The key names the
  // source (a level template path); boxes and settings are compared too, so a moved box never gets a
  // stale mesh. Kept meshes outlive scene loads.
  void BuildOrReuseNavMesh(const std::string& cacheKey);
  // Whether the active mesh is this surface's.
  bool HasActiveMesh() const;

  void OnDestroyed() override;
  ~NavMeshBaker() override;

 private:
  // cacheKey: nullptr builds without the kept meshes.
  void Build(const std::string* cacheKey);
};

struct NavMeshHit {
  vec3 position{0};
  float distance = 0;
  bool hit = false;
};

class NavMesh {
 public:
  // How far (in units) agents, path ends and moved objects may be from the mesh and still be put on it.
  static constexpr float kPlacementDistance = 3.0f;

  // Nearest point of the mesh within maxDistance of p.
  static bool SamplePosition(const vec3& p, NavMeshHit& hit, float maxDistance);
  // Corners of the shortest path, from the mesh point nearest `from` to the one nearest `to` (each
  // within kPlacementDistance). False, with no corners, when either end is off the mesh or `to`
  // cannot be reached from `from`.
  static bool CalculatePath(const vec3& from, const vec3& to, std::vector<vec3>& corners);
  static bool HasMesh();
  // Drops the active mesh; enabled agents stay enabled, off the mesh.
  static void Clear();
  // Moves the agents: the frame's "navigation" step, right after the tweens.
  static void MoveAgents();
  // Number of polygons of the active mesh (0 without one).
  static int PolygonCount();

  // Meshes BuildOrReuseNavMesh keeps (the most recently used kCachedMeshes).
  static constexpr int kCachedMeshes = 16;
  static int CachedMeshCount();
  // Whether the latest build of any surface took a kept mesh rather than building one.
  static bool LastBuildReused();
  static void ClearCache();

  // Where BuildOrReuseNavMesh keeps its meshes between launches (one file per key); empty, the default,
  // keeps none on disk. A launch forgets it. A mesh kept there is taken only for exactly the boxes and
  // settings it was baked from; a damaged file, or one baked from other input, is passed over with a
  // warning and replaced by the new bake.
  static void SetStoreFolder(const std::filesystem::path& folder);
  static const std::filesystem::path& StoreFolder();
  // Whether the latest build of any surface read its mesh from the store folder.
  static bool LastBuildFromStore();
  // Detour's data of the active mesh: what a build made, byte for byte; empty without a mesh.
  static std::vector<unsigned char> ActiveMeshBytes();
};

}  // namespace engine
