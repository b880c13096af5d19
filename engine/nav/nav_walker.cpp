#include "engine/nav/nav_walker.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/clock.h"
#include "engine/nav/nav_crowd.h"

namespace engine {

VESKO_REGISTER(NavWalker, "NavWalker", [](auto& t) {
  t.Field("speed", &NavWalker::speed);
  t.Field("acceleration", &NavWalker::acceleration);
  t.Field("angularSpeed", &NavWalker::angularSpeed);
  t.Field("stoppingDistance", &NavWalker::stoppingDistance);
  t.Field("radius", &NavWalker::radius);
  t.Field("height", &NavWalker::height);
  t.Field("autoBraking", &NavWalker::autoBraking);
  t.Field("obstacleAvoidance", &NavWalker::obstacleAvoidance);
  t.Field("updatePosition", &NavWalker::updatePosition);
  t.Field("updateRotation", &NavWalker::updateRotation);
  t.Method("ResetPath", &NavWalker::ResetPath);
})

namespace {

// A destination moved by no more than this from where the path was planned to keeps that path.
constexpr float kReplanDistance = 0.1f;
// Closer than this to the path's end counts as there when stoppingDistance is 0.
constexpr float kArriveDistance = 0.01f;
// An object moved by a script further than this is put on the mesh afresh rather than slid there.
constexpr float kSlideDistance = 1.0f;
// Longest crowd step; a long frame is split so fast agents do not skip corners.
constexpr float kMaxStep = 1.0f / 30.0f;
constexpr int kMaxSteps = 8;
// Polygons left in the corridor when the next piece of a path too long to hand over at once is planned.
constexpr int kContinueWhenPolysLeft = 16;

vec3 V(const float* p) { return {p[0], p[1], p[2]}; }
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
bool FiniteVector(const vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Describe(const vec3& p) {
  std::ostringstream s;
  s << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return s.str();
}

}  // namespace

namespace nav_detail {

dtCrowdAgentParams Crowd::ParamsFor(const NavWalker* a) const {
  dtCrowdAgentParams p{};
  // The crowd divides by the radius (its slow-down ring), so it is kept above zero.
  p.radius = std::max(Finite(a->radius, 0.5f), 0.05f);
  p.height = std::max(Finite(a->height, 2.0f), 0.05f);
  p.maxAcceleration = std::max(Finite(a->acceleration, 0.0f), 0.0f);
  p.maxSpeed = std::max(Finite(a->speed, 0.0f), 0.0f);
  // Without avoidance the agent looks for nobody, so it neither swerves nor is pushed apart. (Six radii
  // instead of twelve search less, but a crowded road's runners then see each other late and bunch up,
  // which costs physics more than it saves here.)
  p.collisionQueryRange = a->obstacleAvoidance ? p.radius * 12 : 0.001f;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 0;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (a->obstacleAvoidance) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  p.userData = const_cast<NavWalker*>(a);
  return p;
}

void Crowd::Enlist(NavWalker* a) {
  if (a->listIndex_ >= 0) return;
  a->listIndex_ = static_cast<int>(agents.size());
  agents.push_back(a);
}

void Crowd::Delist(NavWalker* a) {
  if (a->listIndex_ < 0) return;
  int i = a->listIndex_;
  agents[i] = agents.back();
  agents[i]->listIndex_ = i;
  agents.pop_back();
  a->listIndex_ = -1;
}

bool Crowd::Place(NavWalker* a, const vec3& p) {
  Unplace(a);
  dtPolyRef ref;
  vec3 at;
  if (!crowd || !Nearest(p, NavMesh::kPlacementDistance, ref, at)) {
    if (!a->warned_) {
      a->warned_ = true;
      if (!crowd)
        Log::Warning("NavWalker '" + a->name() + "': there is no navigation mesh; the agent stays off the mesh");
      else
        Log::Warning("NavWalker '" + a->name() + "': no navigation mesh within " +
                     std::to_string(static_cast<int>(NavMesh::kPlacementDistance)) + " units of " + Describe(p) +
                     "; the agent stays off the mesh");
    }
    return false;
  }
  dtCrowdAgentParams params = ParamsFor(a);
  int slot = crowd->addAgent(glm::value_ptr(at), &params);
  if (slot < 0) {
    // The crowd is full: start a twice larger one and carry everyone over (rare, so allocating is fine).
    struct Carried {
      NavWalker* agent;
      vec3 pos, vel;
    };
    std::vector<Carried> carried;
    for (NavWalker* other : agents)
      if (other->slot_ >= 0) {
        const dtCrowdAgent* ag = crowd->getAgent(other->slot_);
        carried.push_back({other, V(ag->npos), V(ag->vel)});
      }
    if (!MakeCrowd(capacity * 2)) return false;
    for (auto& c : carried) {
      dtCrowdAgentParams cp = ParamsFor(c.agent);
      c.agent->slot_ = crowd->addAgent(glm::value_ptr(c.pos), &cp);
      if (c.agent->slot_ < 0) continue;
      dtVcopy(crowd->getEditableAgent(c.agent->slot_)->vel, glm::value_ptr(c.vel));
      if (c.agent->pathValid_ && !c.agent->arrived_) Plan(c.agent, c.agent->plannedTarget_);
      else crowd->requestMoveVelocity(c.agent->slot_, glm::value_ptr(vec3(0)));
    }
    slot = crowd->addAgent(glm::value_ptr(at), &params);
    if (slot < 0) return false;
  }
  a->slot_ = slot;
  a->warned_ = false;
  a->lastPosition_ = at;
  if (a->updatePosition) a->transform()->SetPosition(at);
  a->writtenVersion_ = a->transform()->Version();
  return true;
}

void Crowd::Unplace(NavWalker* a) {
  if (a->slot_ >= 0 && crowd) crowd->removeAgent(a->slot_);
  a->slot_ = -1;
}

bool Crowd::Plan(NavWalker* a, const vec3& target) {
  if (!crowd || a->slot_ < 0) return false;
  dtPolyRef endRef;
  vec3 end;
  if (!Nearest(target, NavMesh::kPlacementDistance, endRef, end)) return false;
  dtCrowdAgent* ag = crowd->getEditableAgent(a->slot_);
  dtPolyRef startRef = ag->corridor.getFirstPoly();
  if (!startRef) return false;
  int n = 0;
  dtStatus status = query->findPath(startRef, endRef, ag->npos, glm::value_ptr(end), &filter, pathPolys.data(), &n,
                                    kMaxPathPolys);
  if (dtStatusFailed(status) || n == 0) return false;
  float goal[3];
  dtVcopy(goal, glm::value_ptr(end));
  bool more = false;
  if (pathPolys[n - 1] != endRef) {
    // Unreachable ends stop at the nearest reachable point; a search cut short goes on later.
    more = dtStatusDetail(status, DT_OUT_OF_NODES) || dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
    query->closestPointOnPoly(pathPolys[n - 1], glm::value_ptr(end), goal, nullptr);
  }
  if (n > kMaxCorridorPolys) {
    n = kMaxCorridorPolys;
    more = true;
    query->closestPointOnPoly(pathPolys[n - 1], glm::value_ptr(end), goal, nullptr);
  }
  ag->corridor.setCorridor(goal, pathPolys.data(), n);
  ag->boundary.reset();
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  ag->targetRef = pathPolys[n - 1];
  dtVcopy(ag->targetPos, goal);
  ag->targetPathqRef = DT_PATHQ_INVALID;
  ag->targetReplan = false;
  ag->targetReplanTime = 0;
  ag->partial = pathPolys[n - 1] != endRef;
  ag->ncorners = 0;  // the old path's corners mean nothing now
  a->plannedTarget_ = target;
  a->pathEnd_ = V(goal);
  a->pathValid_ = true;
  a->arrived_ = false;
  a->continuePlanning_ = more;
  return true;
}

void Crowd::StopMoving(NavWalker* a) {
  if (!crowd || a->slot_ < 0) return;
  dtCrowdAgent* ag = crowd->getEditableAgent(a->slot_);
  dtVset(ag->vel, 0, 0, 0);
  dtVset(ag->nvel, 0, 0, 0);
  dtVset(ag->dvel, 0, 0, 0);
  const float zero[3] = {0, 0, 0};
  crowd->requestMoveVelocity(a->slot_, zero);
}

float Crowd::Remaining(const NavWalker* a) {
  if (!crowd || a->slot_ < 0 || !a->pathValid_) return 0;
  const dtCrowdAgent* ag = crowd->getAgent(a->slot_);
  if (a->arrived_) return glm::length(a->pathEnd_ - V(ag->npos));
  int n = 0;
  const int maxCorners = static_cast<int>(straightFlags.size());
  if (dtStatusFailed(query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                             ag->corridor.getPathCount(), straight.data(), straightFlags.data(),
                                             nullptr, &n, maxCorners)) ||
      n == 0)
    return glm::length(a->pathEnd_ - V(ag->npos));
  float total = 0;
  vec3 at = V(ag->npos);
  for (int i = 0; i < n; ++i) {
    vec3 c = V(&straight[i * 3]);
    total += glm::length(c - at);
    at = c;
  }
  if (a->continuePlanning_) total += glm::length(a->plannedTarget_ - at);
  return total;
}

void Crowd::SyncExternalMove(NavWalker* a) {
  Transform* t = a->transform();
  if (!a->updatePosition || t->Version() == a->writtenVersion_) return;
  dtCrowdAgent* ag = crowd->getEditableAgent(a->slot_);
  vec3 p = t->position();
  vec3 delta = p - V(ag->npos);
  if (glm::length(delta) > 1e-4f) {
    if (glm::length(vec3(delta.x, 0, delta.z)) <= kSlideDistance && std::fabs(delta.y) <= kSlideDistance * 2) {
      // A small push (a script nudging the object): slide along the mesh and keep the path.
      ag->corridor.movePosition(glm::value_ptr(p), query, &filter);
      dtVcopy(ag->npos, ag->corridor.getPos());
    } else {
      bool following = a->pathValid_ && !a->arrived_;
      vec3 goal = a->plannedTarget_;
      a->pathValid_ = a->arrived_ = a->continuePlanning_ = false;
      if (Place(a, p) && following) Plan(a, goal);
    }
  }
  a->writtenVersion_ = t->Version();
}

void Crowd::Prepare(NavWalker* a) {
  dtCrowdAgent* ag = crowd->getEditableAgent(a->slot_);
  bool following = a->pathValid_ && !a->arrived_;
  if (following && (ag->targetState == DT_CROWDAGENT_TARGET_FAILED || ag->targetState == DT_CROWDAGENT_TARGET_NONE)) {
    // The crowd gave the path up: the next SetDestination plans again.
    a->pathValid_ = following = false;
  }
  if (following && a->continuePlanning_ && ag->corridor.getPathCount() < kContinueWhenPolysLeft)
    Plan(a, a->plannedTarget_);
  dtCrowdAgentParams p = ParamsFor(a);
  float v = a->stopped_ ? 0.0f : p.maxSpeed;
  if (following && !a->stopped_ && !a->continuePlanning_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
    // The corners the crowd found last step; the end corner, the one that matters here, stays put.
    const float* cv = ag->cornerVerts;
    const int n = ag->ncorners;
    if (n > 0 && (ag->cornerFlags[n - 1] & DT_STRAIGHTPATH_END)) {
      float remaining = 0;
      vec3 at = V(ag->npos);
      for (int i = 0; i < n; ++i) {
        remaining += glm::length(V(&cv[i * 3]) - at);
        at = V(&cv[i * 3]);
      }
      float brake = std::max(0.0f, remaining - std::max(Finite(a->stoppingDistance, 0.0f), 0.0f));
      // Braking: never faster than what the acceleration can still stop before the stopping point.
      if (a->autoBraking) v = std::min(v, std::sqrt(2 * p.maxAcceleration * brake));
      // The crowd itself slows down inside twice the radius of the end; undo that so the speed
      // above is the one it steers with, and go straight in without swerving.
      float slow = p.radius * 2;
      float toEnd = dtVdist2D(ag->npos, &cv[(n - 1) * 3]);
      if (toEnd < slow) {
        v *= slow / std::max(toEnd, 1e-4f);
        p.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
      }
    }
  }
  p.maxSpeed = v;
  crowd->updateAgentParameters(a->slot_, &p);
  a->lastPosition_ = V(ag->npos);
}

void Crowd::Resolve(NavWalker* a) {
  if (!a->pathValid_ || a->arrived_ || a->continuePlanning_) return;
  dtCrowdAgent* ag = crowd->getEditableAgent(a->slot_);
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return;
  // Arrived when this step passed within the stopping distance of the end (measured across the
  // ground, the end being on the same floor); stop where it entered.
  const float stop = std::max(std::max(Finite(a->stoppingDistance, 0.0f), 0.0f), kArriveDistance);
  vec3 from = a->lastPosition_, to = V(ag->npos), end = a->pathEnd_;
  if (std::fabs(to.y - end.y) > std::max(Finite(a->height, 2.0f), 0.05f) * 0.5f) return;
  from.y = to.y = end.y = 0;
  vec3 d = to - from;
  vec3 f = from - end;
  float aa = glm::dot(d, d), bb = glm::dot(f, d), cc = glm::dot(f, f) - stop * stop;
  float t;
  if (cc <= 0) {
    t = 0;  // already inside at the start of the step
  } else {
    if (aa < 1e-12f) return;
    float disc = bb * bb - aa * cc;
    if (disc < 0) return;
    t = (-bb - std::sqrt(disc)) / aa;
    if (t < 0 || t > 1) return;
  }
  if (t < 1) {
    vec3 entry = from + d * t;
    entry.y = ag->npos[1];
    ag->corridor.movePosition(glm::value_ptr(entry), query, &filter);
    dtVcopy(ag->npos, ag->corridor.getPos());
  }
  StopMoving(a);
  a->arrived_ = true;
}

void Crowd::Write(NavWalker* a, float dt) {
  const dtCrowdAgent* ag = crowd->getAgent(a->slot_);
  Transform* t = a->transform();
  if (a->updatePosition) t->SetPosition(V(ag->npos));
  if (a->updateRotation) {
    float vx = ag->vel[0], vz = ag->vel[2];
    if (vx * vx + vz * vz > 1e-4f) {
      quat q = t->rotation();
      vec3 f = q * vec3(0, 0, 1);
      float current = (f.x * f.x + f.z * f.z > 1e-8f) ? std::atan2(f.x, f.z) * kRad2Deg : 0.0f;
      float wanted = std::atan2(vx, vz) * kRad2Deg;
      float turn = std::remainder(wanted - current, 360.0f);
      float most = std::max(Finite(a->angularSpeed, 0.0f), 0.0f) * dt;
      turn = std::clamp(turn, -most, most);
      if (turn != 0) t->SetRotation(math::AngleAxis(turn, {0, 1, 0}) * q);
    }
  }
  a->writtenVersion_ = t->Version();
}

void Crowd::Tick() {
  if (!crowd || agents.empty()) return;
  const float dt = FrameClock().frameTime;
  if (!(dt > 0) || !std::isfinite(dt)) return;  // time scale 0 holds every agent where it is
  for (size_t i = 0; i < agents.size(); ++i)
    if (agents[i]->slot_ >= 0) SyncExternalMove(agents[i]);
  int steps = std::clamp(static_cast<int>(std::ceil(dt / kMaxStep)), 1, kMaxSteps);
  float step = dt / static_cast<float>(steps);
  for (int s = 0; s < steps; ++s) {
    for (NavWalker* a : agents)
      if (a->slot_ >= 0) Prepare(a);
    crowd->update(step, nullptr);
    for (NavWalker* a : agents)
      if (a->slot_ >= 0) Resolve(a);
  }
  for (NavWalker* a : agents)
    if (a->slot_ >= 0) Write(a, dt);
}

}  // namespace nav_detail

// ---- the component ----

void NavWalker::OnEnabled() {
  auto& s = nav_detail::Crowd::Get();
  hasDestination_ = pathValid_ = arrived_ = continuePlanning_ = false;
  s.Enlist(this);
  s.Place(this, transform()->position());
}

void NavWalker::OnDisabled() {
  auto& s = nav_detail::Crowd::Get();
  s.Unplace(this);
  s.Delist(this);
  hasDestination_ = pathValid_ = arrived_ = continuePlanning_ = false;
}

NavWalker::~NavWalker() {
  auto& s = nav_detail::Crowd::Get();
  s.Unplace(this);
  s.Delist(this);
}

bool NavWalker::SetDestination(const vec3& target) {
  auto& s = nav_detail::Crowd::Get();
  if (slot_ < 0 || !FiniteVector(target)) return false;
  destination_ = target;
  hasDestination_ = true;
  if (pathValid_ && glm::length(target - plannedTarget_) <= kReplanDistance) return true;
  if (s.Plan(this, target)) return true;
  pathValid_ = arrived_ = continuePlanning_ = false;
  s.StopMoving(this);
  return false;
}

void NavWalker::ResetPath() {
  hasDestination_ = pathValid_ = arrived_ = continuePlanning_ = false;
  auto& s = nav_detail::Crowd::Get();
  if (slot_ >= 0 && s.crowd) {
    const float zero[3] = {0, 0, 0};
    s.crowd->requestMoveVelocity(slot_, zero);
  }
}

bool NavWalker::hasPath() const { return slot_ >= 0 && pathValid_ && !arrived_; }

float NavWalker::remainingDistance() const { return nav_detail::Crowd::Get().Remaining(this); }

vec3 NavWalker::velocity() const {
  auto& s = nav_detail::Crowd::Get();
  if (slot_ < 0 || !s.crowd) return vec3(0);
  return V(s.crowd->getAgent(slot_)->vel);
}

bool NavWalker::Warp(const vec3& position) {
  auto& s = nav_detail::Crowd::Get();
  if (!IsEnabledAndActive() || listIndex_ < 0 || !s.crowd) return false;
  dtPolyRef ref;
  vec3 at;
  if (!s.Nearest(position, NavMesh::kPlacementDistance, ref, at)) return false;
  hasDestination_ = pathValid_ = arrived_ = continuePlanning_ = false;
  return s.Place(this, at);
}

bool NavWalker::isOnNavMesh() const { return slot_ >= 0; }

vec3 NavWalker::nextPosition() const {
  auto& s = nav_detail::Crowd::Get();
  if (slot_ < 0 || !s.crowd) return transform()->position();
  return V(s.crowd->getAgent(slot_)->npos);
}

}  // namespace engine
