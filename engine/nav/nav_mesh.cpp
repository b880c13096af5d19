/*
 * Bakes a navigation mesh from the boxes under a surface, answers position and path queries on it,
 * and swaps it in for the agents. Build gathers world-space triangles, tries the meshes kept in
 * memory, then the store on disk, and otherwise runs Recast; each successful route ends in
 * Crowd::SetMesh, which owns the one active mesh, and each failure clears it. The queries snap
 * their points to the mesh through Crowd::Nearest before they use Detour. The crowd and the kept
 * meshes both live in the world's launch state.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/world.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_store.h"
#include "engine/physics/physics.h"

namespace engine {

VESKO_REGISTER(NavMeshWalkable, "NavMeshWalkable", [](auto& t) {
  t.Field("center", &NavMeshWalkable::center);
  t.NonNegativeField("size", &NavMeshWalkable::size);
})

VESKO_REGISTER(NavMeshBaker, "NavMeshBaker", [](auto& t) {
  t.Field("layerMask", &NavMeshBaker::layerMask);
  t.Field("agentRadius", &NavMeshBaker::agentRadius);
  t.Field("agentHeight", &NavMeshBaker::agentHeight);
  t.Field("maxSlope", &NavMeshBaker::maxSlope);
  t.Field("stepHeight", &NavMeshBaker::stepHeight);
  t.Field("cellSize", &NavMeshBaker::cellSize);
  t.Field("cellHeight", &NavMeshBaker::cellHeight);
  t.Method("BuildNavMesh", &NavMeshBaker::BuildNavMesh);
})

namespace {

// Recast reports its own failures through the context; they reach our log with the surface named.
class BuildLog : public rcContext {
 public:
  explicit BuildLog(std::string who) : rcContext(true), who_(std::move(who)) {}

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    std::string text = who_ + ": " + std::string(msg, static_cast<size_t>(std::max(len, 0)));
    if (category == RC_LOG_ERROR)
      Log::Error(text);
    else if (category == RC_LOG_WARNING)
      Log::Warning(text);
  }

 private:
  std::string who_;
};

// Flat arrays as Recast takes them: three floats a vertex, three indices a triangle. One box adds
// 24 vertices and 36 indices, since each face has its own four corners.
struct Geometry {
  std::vector<float> verts;
  std::vector<int> tris;
  int boxes = 0;
};

// Twelve outward-facing triangles of a box given in `t`'s space. Recast takes a triangle as walkable
// when cross(v1 - v0, v2 - v0) points up, so winding follows the outward normal; a mirroring
// transform flips it back.
void AddBox(Geometry& g, const Transform* t, const vec3& center, const vec3& size) {
  mat4 m = t->localToWorldMatrix();
  // A negative size mirrors the box just as a negative scale does, so both count: scale x -1 with
  // a positive size gives a negative product and flips, while a mirrored scale and one negative
  // size cancel out.
  bool flip = glm::determinant(glm::mat3(m)) * size.x * size.y * size.z < 0;
  auto corner = [&](const vec3& unit) {
    vec4 w = m * vec4(center + size * unit, 1);
    g.verts.insert(g.verts.end(), {w.x, w.y, w.z});
    return static_cast<int>(g.verts.size() / 3 - 1);
  };
  for (int axis = 0; axis < 3; ++axis) {
    // b and c follow axis cyclically, so b cross c points along +axis: for axis 1 (y) they are z
    // and x, and the corner order below runs counter-clockwise seen from +y.
    int b = (axis + 1) % 3, c = (axis + 2) % 3;
    for (float side : {0.5f, -0.5f}) {
      vec3 u(0);
      u[axis] = side;
      int q[4];
      const float sb[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
      const float sc[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
      for (int k = 0; k < 4; ++k) {
        vec3 p = u;
        p[b] = sb[k];
        p[c] = sc[k];
        q[k] = corner(p);
      }
      // Counter-clockwise about +axis for the positive face; the negative face runs the other way.
      bool reverse = (side < 0) != flip;
      if (reverse) std::swap(q[1], q[3]);
      g.tris.insert(g.tris.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
  }
  ++g.boxes;
}

bool Finite(float v) { return std::isfinite(v); }

// A clear reason when a setting cannot build a mesh, or "".
std::string CheckSettings(const NavMeshBaker& s) {
  std::ostringstream why;
  if (!Finite(s.cellSize) || s.cellSize <= 0) why << "cellSize must be above 0 (is " << s.cellSize << ")";
  else if (!Finite(s.cellHeight) || s.cellHeight <= 0) why << "cellHeight must be above 0 (is " << s.cellHeight << ")";
  else if (!Finite(s.agentHeight) || s.agentHeight <= 0) why << "agentHeight must be above 0 (is " << s.agentHeight << ")";
  else if (!Finite(s.agentRadius) || s.agentRadius < 0) why << "agentRadius must not be negative (is " << s.agentRadius << ")";
  else if (!Finite(s.stepHeight) || s.stepHeight < 0) why << "stepHeight must not be negative (is " << s.stepHeight << ")";
  else if (!Finite(s.maxSlope) || s.maxSlope < 0 || s.maxSlope >= 90)
    why << "maxSlope must be from 0 up to below 90 degrees (is " << s.maxSlope << ")";
  return why.str();
}

// Frees Recast's intermediate results whichever way the build ends.
struct RecastParts {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~RecastParts() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

// Cells of one build; beyond this a level is refused rather than eating the phone's memory.
constexpr long long kMaxCells = 16LL * 1024 * 1024;

// A finished mesh kept with everything its build read, so a reload of the same level skips Recast.
struct KeptMesh {
  // The key alone does not identify a mesh: a lookup also needs an equal `input`, so a level whose
  // boxes moved is baked again under the same key.
  std::string key;
  nav_detail::BakeInput input;
  nav_detail::StoredMesh mesh;  // Detour's tile data, copied for every use
};

// Kept by the world with the crowd, so surfaces may still build during static teardown.
struct KeptMeshes {
  std::list<KeptMesh> list;  // most recently used first
  bool lastReused = false;
  bool lastFromStore = false;
  std::filesystem::path storeFolder;  // empty: nothing kept on disk
};

KeptMeshes& Cache() { return World::Get().LaunchState<KeptMeshes>(); }
std::list<KeptMesh>& Kept() { return Cache().list; }

void SettingsOf(const NavMeshBaker& s, float out[6]) {
  const float values[6] = {s.agentRadius, s.agentHeight, s.maxSlope, s.stepHeight, s.cellSize, s.cellHeight};
  std::memcpy(out, values, sizeof(values));
}

void Keep(const std::string& key, nav_detail::BakeInput input, nav_detail::StoredMesh mesh) {
  auto& kept = Kept();
  kept.push_front(KeptMesh{key, std::move(input), std::move(mesh)});
  while (static_cast<int>(kept.size()) > NavMesh::kCachedMeshes) kept.pop_back();
}

// Detour frees tile data with the mesh, so each mesh gets its own copy of the kept bytes.
dtNavMesh* MeshFromData(const std::vector<unsigned char>& bytes) {
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(bytes.size()), DT_ALLOC_PERM));
  if (!data) return nullptr;
  std::memcpy(data, bytes.data(), bytes.size());
  dtNavMesh* mesh = dtAllocNavMesh();
  // The mesh takes the block over only when init succeeds; after a failure it is still ours to
  // free.
  if (!mesh || dtStatusFailed(mesh->init(data, static_cast<int>(bytes.size()), DT_TILE_FREE_DATA))) {
    dtFree(data);
    dtFreeNavMesh(mesh);
    return nullptr;
  }
  return mesh;
}

}  // namespace

bool NavMeshBaker::HasActiveMesh() const { return nav_detail::Crowd::Get().mesh && nav_detail::Crowd::Get().owner == this; }

void NavMeshBaker::BuildNavMesh() { Build(nullptr); }

void NavMeshBaker::BuildOrReuseNavMesh(const std::string& cacheKey) { Build(&cacheKey); }

// A null `cacheKey` skips memory and disk both ways: nothing is looked up and nothing is kept.
// With a key, the lookups run after the geometry is gathered, because they compare it.
void NavMeshBaker::Build(const std::string* cacheKey) {
  Cache().lastReused = false;
  Cache().lastFromStore = false;
  auto& state = nav_detail::Crowd::Get();
  const std::string who = "NavMeshBaker '" + name() + "'";
  // Clears the active mesh too, so agents are not left walking on a mesh that no longer fits the
  // level. A level with nothing to walk on is a warning, a failed step an error.
  auto fail = [&](const std::string& why, bool warning = false) {
    if (warning)
      Log::Warning(who + ": " + why);
    else
      Log::Error(who + ": " + why);
    state.SetMesh(nullptr, nullptr, 0);
  };

  if (std::string why = CheckSettings(*this); !why.empty()) return fail("cannot build the navigation mesh: " + why);

  Geometry geometry;
  const uint32_t mask = static_cast<uint32_t>(layerMask);
  for (BoxCollider* box : gameObject()->FindAllInChildren<BoxCollider>()) {
    if (!box->IsEnabledAndActive() || box->isTrigger) continue;
    int layer = box->gameObject()->layer;
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 and
    // more is undefined.
    if (layer < 0 || layer > 31 || !((mask >> layer) & 1u)) continue;
    // An agent's own collider would otherwise be baked in as an obstacle where the agent happens
    // to stand.
    if (box->Find<NavWalker>()) continue;
    AddBox(geometry, box->transform(), box->center, box->size);
  }
  for (NavMeshWalkable* w : gameObject()->FindAllInChildren<NavMeshWalkable>())
    if (w->IsEnabledAndActive()) AddBox(geometry, w->transform(), w->center, w->size);
  if (geometry.boxes == 0)
    return fail("nothing to build the navigation mesh from (no enabled solid box colliders on its layers and no "
                "walkable boxes under it); there is no navigation mesh now",
                true);
  // Must run before the bounds are computed: a NaN or infinity there would reach the conversion to
  // a whole grid size.
  for (float v : geometry.verts)
    if (!Finite(v)) return fail("a box under it has a position, size or scale that is not a finite number");

  nav_detail::BakeInput input;
  input.layerMask = layerMask;
  SettingsOf(*this, input.settings);
  input.verts = std::move(geometry.verts);
  input.tris = std::move(geometry.tris);
  // Stays empty without a key or a store folder, which later tells the bake not to write a file.
  std::filesystem::path storeFile;
  if (cacheKey) {
    auto& kept = Kept();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if (it->key != *cacheKey || !(it->input == input)) continue;
      // Moves the entry to the front without copying its bytes, so eviction from the back takes
      // the least recently used mesh.
      kept.splice(kept.begin(), kept, it);
      dtNavMesh* mesh = MeshFromData(it->mesh.data);
      if (!mesh) return fail("could not set up the kept navigation mesh of \"" + *cacheKey + "\"");
      Cache().lastReused = true;
      Log::Info(who + ": navigation mesh of \"" + *cacheKey + "\" reused with " + std::to_string(it->mesh.polygons) +
                " polygons from " + std::to_string(it->mesh.boxes) + " boxes");
      state.SetMesh(mesh, this, it->mesh.polygons);
      return;
    }
    // Then the one an earlier launch baked and kept on disk.
    if (!Cache().storeFolder.empty()) {
      storeFile = nav_detail::StoreFile(Cache().storeFolder, *cacheKey);
      nav_detail::StoredMesh stored;
      std::string why;
      const nav_detail::StoreRead read = nav_detail::ReadStoredMesh(storeFile, input, stored, why);
      dtNavMesh* mesh = read == nav_detail::StoreRead::Taken ? MeshFromData(stored.data) : nullptr;
      if (mesh) {
        Cache().lastFromStore = true;
        Log::Info(who + ": navigation mesh of \"" + *cacheKey + "\" read from " + storeFile.string() + " with " +
                  std::to_string(stored.polygons) + " polygons from " + std::to_string(stored.boxes) + " boxes");
        const int polygons = stored.polygons;
        Keep(*cacheKey, std::move(input), std::move(stored));
        state.SetMesh(mesh, this, polygons);
        return;
      }
      // Each of these falls through to a bake, which then tries to write the file anew. Results
      // not named here do so without a message.
      if (read == nav_detail::StoreRead::Taken)
        Log::Warning(who + ": the navigation mesh kept in " + storeFile.string() +
                     " does not set up as a mesh; baking it again");
      else if (read == nav_detail::StoreRead::Damaged)
        Log::Warning(who + ": the navigation mesh kept in " + storeFile.string() + " is damaged (" + why +
                     "); baking it again");
      else if (read == nav_detail::StoreRead::OtherInput)
        Log::Warning(who + ": the navigation mesh kept in " + storeFile.string() +
                     " was baked from other boxes or settings; baking it again");
    }
  }

  rcConfig cfg{};
  cfg.cs = cellSize;
  cfg.ch = cellHeight;
  cfg.walkableSlopeAngle = maxSlope;
  // Sizes become whole cells, rounded to the cautious side: height and radius up, climb down. With
  // cellHeight 0.25, an agentHeight of 1.9 gives 7.6 and so 8 cells, and a stepHeight of 0.4 gives
  // 1.6 and so 1. Recast needs a height of at least 3.
  cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(agentHeight / cellHeight)));
  cfg.walkableClimb = static_cast<int>(std::floor(stepHeight / cellHeight));
  cfg.walkableRadius = static_cast<int>(std::ceil(agentRadius / cellSize));
  // Twelve world units in cells: 48 at cellSize 0.25. Above cellSize 12 the division would give 0,
  // which Recast reads as no limit, hence the floor of 1.
  cfg.maxEdgeLen = std::max(1, static_cast<int>(12.0f / cellSize));
  cfg.maxSimplificationError = 1.3f;
  // Region areas count cells, so the ground they cover follows cellSize: 400 cells are 25 square
  // units at 0.25.
  cfg.minRegionArea = 8;
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cellSize * 6;
  cfg.detailSampleMaxError = cellHeight;
  const int nverts = static_cast<int>(input.verts.size() / 3);
  const int ntris = static_cast<int>(input.tris.size() / 3);
  rcCalcBounds(input.verts.data(), nverts, cfg.bmin, cfg.bmax);
  // A little room below, so a flat box's top never sits on the bounds' floor.
  cfg.bmin[1] -= cellHeight;
  cfg.bmax[1] += cellHeight;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // rcCalcGridSize rounds to the nearest cell, so a strip 0.1 wide with cellSize 0.25 would get a
  // width of 0.
  cfg.width = std::max(cfg.width, 1);
  cfg.height = std::max(cfg.height, 1);
  // The product is taken in 64 bits so it cannot overflow before the test. A grid of 4096 x 4096
  // is exactly the limit and still passes.
  if (static_cast<long long>(cfg.width) * cfg.height > kMaxCells || cfg.width >= 0xffff || cfg.height >= 0xffff ||
      (cfg.bmax[1] - cfg.bmin[1]) / cellHeight >= RC_SPAN_MAX_HEIGHT) {
    std::ostringstream why;
    why << "the level (" << (cfg.bmax[0] - cfg.bmin[0]) << " x " << (cfg.bmax[1] - cfg.bmin[1]) << " x "
        << (cfg.bmax[2] - cfg.bmin[2]) << " units) is too large for cellSize " << cellSize << " and cellHeight "
        << cellHeight;
    return fail(why.str());
  }

  BuildLog ctx(who);
  RecastParts parts;
  std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
  parts.solid = rcAllocHeightfield();
  if (!parts.solid || !rcCreateHeightfield(&ctx, *parts.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("out of memory for the height field");
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, input.verts.data(), nverts, input.tris.data(), ntris,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, input.verts.data(), nverts, input.tris.data(), areas.data(), ntris,
                            *parts.solid, cfg.walkableClimb))
    return fail("could not rasterise the boxes");
  // This order matters: the first filter makes low steps walkable again and would undo the ledge
  // filter if run after it.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *parts.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *parts.solid);

  parts.chf = rcAllocCompactHeightfield();
  if (!parts.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *parts.solid, *parts.chf))
    return fail("could not build the compact height field");
  rcFreeHeightField(parts.solid);
  // RecastParts frees what is still set, so a pointer freed early must be cleared or it would be
  // freed twice.
  parts.solid = nullptr;
  // Pulls the walkable edge in by the agent's radius, so paths can later treat an agent as a point
  // and its body still clears the walls.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *parts.chf)) return fail("could not erode the walkable area");
  if (!rcBuildDistanceField(&ctx, *parts.chf)) return fail("could not build the distance field");
  if (!rcBuildRegions(&ctx, *parts.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    return fail("could not build the regions");
  parts.cset = rcAllocContourSet();
  if (!parts.cset || !rcBuildContours(&ctx, *parts.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *parts.cset))
    return fail("could not build the contours");
  parts.pmesh = rcAllocPolyMesh();
  if (!parts.pmesh || !rcBuildPolyMesh(&ctx, *parts.cset, cfg.maxVertsPerPoly, *parts.pmesh))
    return fail("could not build the polygons");
  parts.dmesh = rcAllocPolyMeshDetail();
  if (!parts.dmesh ||
      !rcBuildPolyMeshDetail(&ctx, *parts.pmesh, *parts.chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                             *parts.dmesh))
    return fail("could not build the detail mesh");

  rcPolyMesh& pm = *parts.pmesh;
  if (pm.npolys == 0)
    return fail("the boxes hold no walkable area for an agent of radius " + std::to_string(agentRadius) +
                    " and height " + std::to_string(agentHeight) + "; there is no navigation mesh now",
                true);
  // Vertex indices are 16 bits wide and 0xffff marks an unused slot.
  if (pm.nverts >= 0xffff) return fail("the navigation mesh has too many vertices; use a larger cellSize");
  // Detour's default filter skips polygons whose flags are 0, so without this step the queries
  // would find no polygon.
  for (int i = 0; i < pm.npolys; ++i) pm.flags[i] = pm.areas[i] == RC_WALKABLE_AREA ? 1 : 0;

  dtNavMeshCreateParams params{};
  params.verts = pm.verts;
  params.vertCount = pm.nverts;
  params.polys = pm.polys;
  params.polyAreas = pm.areas;
  params.polyFlags = pm.flags;
  params.polyCount = pm.npolys;
  params.nvp = pm.nvp;
  params.detailMeshes = parts.dmesh->meshes;
  params.detailVerts = parts.dmesh->verts;
  params.detailVertsCount = parts.dmesh->nverts;
  params.detailTris = parts.dmesh->tris;
  params.detailTriCount = parts.dmesh->ntris;
  params.walkableHeight = agentHeight;
  params.walkableRadius = agentRadius;
  params.walkableClimb = stepHeight;
  rcVcopy(params.bmin, pm.bmin);
  rcVcopy(params.bmax, pm.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  // Copies all that `params` points at into one block, so `parts` may be freed afterwards.
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("could not create the navigation mesh data");
  if (cacheKey) {
    nav_detail::StoredMesh baked;
    // Copied before init, which takes the block over and writes its links into it; the kept bytes
    // stay as baked.
    baked.data.assign(data, data + dataSize);
    baked.polygons = pm.npolys;
    baked.boxes = geometry.boxes;
    std::string why;
    // A failed write costs only a later launch's shortcut; this bake goes on. It needs `input`, so
    // it runs before Keep moves it away.
    if (!storeFile.empty() && !nav_detail::WriteStoredMesh(storeFile, input, baked, why))
      Log::Warning(who + ": the navigation mesh is not kept on disk: " + why);
    Keep(*cacheKey, std::move(input), std::move(baked));
  }
  dtNavMesh* mesh = dtAllocNavMesh();
  if (!mesh) {
    dtFree(data);
    return fail("out of memory for the navigation mesh");
  }
  if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    dtFreeNavMesh(mesh);
    return fail("could not set up the navigation mesh");
  }
  Log::Info(who + ": navigation mesh built with " + std::to_string(pm.npolys) + " polygons from " +
            std::to_string(geometry.boxes) + " boxes");
  state.SetMesh(mesh, this, pm.npolys);
}

void NavMeshBaker::OnDestroyed() {
  // A mesh that another surface has since made active is left alone.
  if (HasActiveMesh()) NavMesh::Clear();
}

NavMeshBaker::~NavMeshBaker() {
  // A surface freed without OnDestroyed (detached template storage) must not leave a dangling owner.
  auto& state = nav_detail::Crowd::Get();
  // The mesh itself stays active. Without this, a later surface allocated at the same address
  // would pass for its owner.
  if (state.owner == this) state.owner = nullptr;
}

// ---- queries ----

namespace {

// Visits every polygon in the query box and keeps the nearest point by true distance (Detour's own
// nearest-polygon search prefers polygons under the point, which is not what sampling asks).
class NearestPoint : public dtPolyQuery {
 public:
  NearestPoint(const dtNavMeshQuery* q, const float* p) : q_(q) { dtVcopy(p_, p); }
  // Detour may call this several times with batches of polygons, so the best result is kept in
  // members across calls.
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float c[3];
      if (dtStatusFailed(q_->closestPointOnPoly(refs[i], p_, c, nullptr))) continue;
      float d = dtVdistSqr(c, p_);
      if (d < bestSqr) {
        bestSqr = d;
        best = refs[i];
        dtVcopy(point, c);
      }
    }
  }
  float bestSqr = std::numeric_limits<float>::infinity();
  dtPolyRef best = 0;
  float point[3] = {0, 0, 0};

 private:
  const dtNavMeshQuery* q_;
  float p_[3];
};

bool FiniteVector(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool nav_detail::Crowd::Nearest(const vec3& p, float maxDistance, dtPolyRef& ref, vec3& out) const {
  ref = 0;
  // Written as a negated `>=` so that NaN is refused too.
  if (!query || !FiniteVector(p) || !(maxDistance >= 0)) return false;
  // Lets a caller pass infinity: the box stays finite, and the test below still uses the full
  // maxDistance.
  float r = std::min(maxDistance, 1.0e6f);
  const float extents[3] = {r, r, r};
  NearestPoint visit(query, glm::value_ptr(p));
  query->queryPolygons(glm::value_ptr(p), extents, &filter, &visit);
  // The search box reaches further at its corners than maxDistance: with 2, a point off by 1.5 in
  // x and in y lies in the box, but 4.5 is above 4 and it is refused.
  if (!visit.best || visit.bestSqr > maxDistance * maxDistance) return false;
  ref = visit.best;
  out = vec3(visit.point[0], visit.point[1], visit.point[2]);
  return true;
}

bool NavMesh::SamplePosition(const vec3& p, NavMeshHit& hit, float maxDistance) {
  hit = NavMeshHit{};
  dtPolyRef ref;
  vec3 at;
  if (!nav_detail::Crowd::Get().Nearest(p, maxDistance, ref, at)) return false;
  hit.position = at;
  hit.distance = glm::length(at - p);
  hit.hit = true;
  return true;
}

// Works in the crowd's shared buffers, so each call overwrites the last one's polygons; `corners`
// is empty on false. The corners start at the mesh point nearest `from`, not at `from`.
bool NavMesh::CalculatePath(const vec3& from, const vec3& to, std::vector<vec3>& corners) {
  corners.clear();
  auto& s = nav_detail::Crowd::Get();
  dtPolyRef startRef, endRef;
  vec3 start, end;
  if (!s.Nearest(from, kPlacementDistance, startRef, start) || !s.Nearest(to, kPlacementDistance, endRef, end))
    return false;
  int npath = 0;
  dtStatus status = s.query->findPath(startRef, endRef, glm::value_ptr(start), glm::value_ptr(end), &s.filter,
                                      s.pathPolys.data(), &npath, static_cast<int>(s.pathPolys.size()));
  // When the target cannot be reached, or the search runs out of nodes, findPath still succeeds
  // with a path to the closest polygon it found; comparing the last polygon refuses such partial
  // paths.
  if (dtStatusFailed(status) || npath == 0 || s.pathPolys[npath - 1] != endRef) return false;
  int ncorners = 0;
  const int maxCorners = static_cast<int>(s.straightFlags.size());
  status = s.query->findStraightPath(glm::value_ptr(start), glm::value_ptr(end), s.pathPolys.data(), npath,
                                     s.straight.data(), s.straightFlags.data(), nullptr, &ncorners, maxCorners);
  if (dtStatusFailed(status) || ncorners == 0) return false;
  corners.reserve(static_cast<size_t>(ncorners));
  for (int i = 0; i < ncorners; ++i) corners.emplace_back(s.straight[i * 3], s.straight[i * 3 + 1], s.straight[i * 3 + 2]);
  return true;
}

bool NavMesh::HasMesh() { return nav_detail::Crowd::Get().mesh != nullptr; }

void NavMesh::Clear() { nav_detail::Crowd::Get().SetMesh(nullptr, nullptr, 0); }

int NavMesh::PolygonCount() { return nav_detail::Crowd::Get().polygons; }

int NavMesh::CachedMeshCount() { return static_cast<int>(Kept().size()); }

bool NavMesh::LastBuildReused() { return Cache().lastReused; }

bool NavMesh::LastBuildFromStore() { return Cache().lastFromStore; }

// Read by the next build with a key; an empty path turns the store off.
void NavMesh::SetStoreFolder(const std::filesystem::path& folder) { Cache().storeFolder = folder; }

const std::filesystem::path& NavMesh::StoreFolder() { return Cache().storeFolder; }

std::vector<unsigned char> NavMesh::ActiveMeshBytes() {
  const dtNavMesh* mesh = nav_detail::Crowd::Get().mesh;
  const dtMeshTile* tile = mesh && mesh->getMaxTiles() > 0 ? mesh->getTile(0) : nullptr;
  if (!tile || !tile->data) return {};
  return std::vector<unsigned char>(tile->data, tile->data + tile->dataSize);
}

// The active mesh has its own bytes and stays, as do the files on disk.
void NavMesh::ClearCache() { Kept().clear(); }

void NavMesh::MoveAgents() { nav_detail::Crowd::Get().Tick(); }

// ---- the active mesh ----

nav_detail::Crowd::Crowd() {
  pathPolys.resize(kMaxPathPolys);
  straight.resize(kMaxPathPolys * 3);
  straightFlags.resize(kMaxPathPolys);
}

nav_detail::Crowd::~Crowd() { FreeAll(); }

nav_detail::Crowd& nav_detail::Crowd::Get() { return World::Get().LaunchState<Crowd>(); }

void nav_detail::Crowd::FreeAll() {
  // Crowd and query hold pointers to the mesh, so they go first. Clearing the members lets FreeAll
  // run again, as the destructor does after SetMesh(nullptr).
  dtFreeCrowd(crowd);
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
  crowd = nullptr;
  query = nullptr;
  mesh = nullptr;
  capacity = 0;
  polygons = 0;
  owner = nullptr;
}

bool nav_detail::Crowd::MakeCrowd(int withCapacity) {
  // The new crowd is finished before the old one is freed, so on failure the current crowd and
  // capacity stand. `mesh` must be set by now.
  dtCrowd* c = dtAllocCrowd();
  if (!c || !c->init(withCapacity, kCrowdMaxRadius, mesh)) {
    dtFreeCrowd(c);
    Log::Error("navigation: could not set up steering for " + std::to_string(withCapacity) + " agents");
    return false;
  }
  // Low-quality avoidance keeps hundreds of agents cheap; the racing bots barely need more.
  dtObstacleAvoidanceParams avoid = *c->getObstacleAvoidanceParams(0);
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 1;
  c->setObstacleAvoidanceParams(0, &avoid);
  dtFreeCrowd(crowd);
  crowd = c;
  capacity = withCapacity;
  return true;
}

// Takes ownership of `newMesh`, and frees it itself when the set-up fails. The previous mesh is
// freed first, so the active mesh must not be passed in again.
void nav_detail::Crowd::SetMesh(dtNavMesh* newMesh, const NavMeshBaker* newOwner, int polygonCount) {
  // Slots index the crowd that is about to be freed.
  for (NavWalker* a : agents) a->slot_ = -1;
  FreeAll();
  if (!newMesh) {
    // The destination is kept, so an agent can set off again once a new mesh arrives.
    for (NavWalker* a : agents) a->pathValid_ = a->arrived_ = a->continuePlanning_ = false;
    return;
  }
  // Stored before the steps that can fail, so FreeAll releases it with the rest.
  mesh = newMesh;
  query = dtAllocNavMeshQuery();
  if (!query || dtStatusFailed(query->init(mesh, kMaxSearchNodes))) {
    Log::Error("navigation: could not set up path queries");
    FreeAll();
    return;
  }
  // Doubles until every agent fits: 600 agents give 256, 512, 1024.
  int want = kInitialCapacity;
  while (want < static_cast<int>(agents.size())) want *= 2;
  if (!MakeCrowd(want)) {
    FreeAll();
    return;
  }
  owner = newOwner;
  polygons = polygonCount;
  // Every enabled agent starts over on the new mesh where its object stands.
  for (NavWalker* a : agents) {
    a->pathValid_ = a->arrived_ = a->continuePlanning_ = false;
    // Planning starts from the agent's place on the mesh, so it is tried only after Place
    // succeeds.
    if (Place(a, a->transform()->position()) && a->hasDestination_) Plan(a, a->destination_);
  }
}

}  // namespace engine
