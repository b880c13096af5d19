/*
 * Evaluates a centripetal Catmull-Rom curve through control points taken from the child
 * transforms, or from the points list when there are no children. Public queries first call
 * Refresh, which rebuilds the control points, knots and distance table when UpToDate finds a
 * change; so even const queries may rewrite this cache. A percent is a fraction of arc length: it
 * is scaled to a distance, UAtDistance turns that into the curve parameter u, and Eval computes
 * the point. Those two helpers do not refresh and need at least two control points.
 */
#include "engine/spline/spline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {
VESKO_REGISTER(Spline, "Spline", [](auto& t) { t.Field("points", &Spline::points); })

namespace {
// Curve samples per segment for the distance table; plenty for rails a few dozen units long.
constexpr int kSamplesPerSegment = 48;
// Points closer than this count as one (a repeated point would give a zero knot interval).
constexpr double kSamePoint = 1e-6;

// Anything not finite becomes 0, positive infinity included.
double ClampPercent(double p) { return std::isfinite(p) ? std::clamp(p, 0.0, 1.0) : 0.0; }
vec3 ToFloat(const glm::dvec3& v) { return vec3(v); }
}  // namespace

// Compares ids and versions in child order, so moving, replacing or reordering children all force
// a rebuild.
bool Spline::UpToDate() const {
  if (!built_) return false;
  const Transform* t = transform();
  bool children = t->childCount() > 0;
  if (children != fromChildren_) return false;
  if (children) {
    const auto& kids = t->children();
    if (kids.size() != key_.size()) return false;
    for (size_t i = 0; i < kids.size(); ++i)
      if (key_[i].first != kids[i]->InstanceId() || key_[i].second != kids[i]->Version()) return false;
    return true;
  }
  // The list is compared by value, because an edit to it does not show in the transform's id or
  // version.
  return key_.size() == 1 && key_[0].first == t->InstanceId() && key_[0].second == t->Version() &&
         keyPoints_ == points;
}

void Spline::Refresh() const {
  if (UpToDate()) return;
  const Transform* t = transform();
  // Set before the early returns below, so an empty or single-point result is cached too.
  built_ = true;
  fromChildren_ = t->childCount() > 0;
  key_.clear();
  keyPoints_.clear();
  std::vector<glm::dvec3> raw;
  if (fromChildren_) {
    for (const Transform* child : t->children()) {
      key_.emplace_back(child->InstanceId(), child->Version());
      raw.emplace_back(child->position());
    }
  } else {
    key_.emplace_back(t->InstanceId(), t->Version());
    keyPoints_ = points;
    for (const vec3& p : points) raw.emplace_back(t->TransformPoint(p));
  }

  control_.clear();
  // Only consecutive points are merged, so a loop may end where it began. Indices and PointCount
  // refer to the merged list: A, A, B has two points, and index 1 is B.
  for (const glm::dvec3& p : raw)
    if (control_.empty() || glm::length(p - control_.back()) > kSamePoint) control_.push_back(p);
  knots_.clear();
  samples_.clear();

  const size_t n = control_.size();
  if (n == 0) {
    if (!warnedEmpty_)
      Log::Warning("Spline on '" + name() + "' has no control points: give it child objects or a points list");
    warnedEmpty_ = true;
    return;
  }
  // Lets the warning appear again if the spline later becomes empty once more.
  warnedEmpty_ = false;
  if (n == 1) {
    samples_.push_back({0, 0, control_[0]});
    return;
  }

  // Knots of the extended list: a mirrored phantom point before the first and after the last, so the
  // end segments have neighbours and the curve still starts and ends on the real points.
  std::vector<glm::dvec3> ext;
  ext.reserve(n + 2);
  ext.push_back(2.0 * control_[0] - control_[1]);
  ext.insert(ext.end(), control_.begin(), control_.end());
  ext.push_back(2.0 * control_[n - 1] - control_[n - 2]);
  knots_.assign(ext.size(), 0.0);
  // Each knot step is the square root of the chord. Points at 0, 4 and 13 on a line get phantoms
  // at -4 and 22, chords 4, 4, 9, 9 and knots 0, 2, 4, 7, 10. Merging close points keeps the steps
  // above zero, which Eval's divisions need.
  for (size_t k = 1; k < ext.size(); ++k) knots_[k] = knots_[k - 1] + std::sqrt(glm::length(ext[k] - ext[k - 1]));

  samples_.reserve((n - 1) * kSamplesPerSegment + 1);
  double distance = 0;
  for (size_t seg = 0; seg + 1 < n; ++seg) {
    // A segment's end is left to the next segment's j = 0, or to the final push below. Sample i *
    // kSamplesPerSegment is therefore control point i, which GetPointPercent relies on.
    for (int j = 0; j < kSamplesPerSegment; ++j) {
      double u = static_cast<double>(seg) + static_cast<double>(j) / kSamplesPerSegment;
      glm::dvec3 p = j == 0 ? control_[seg] : Eval(u);
      if (!samples_.empty()) distance += glm::length(p - samples_.back().position);
      samples_.push_back({u, distance, p});
    }
  }
  distance += glm::length(control_[n - 1] - samples_.back().position);
  samples_.push_back({static_cast<double>(n - 1), distance, control_[n - 1]});
}

// Barry and Goldman's pyramid for the segment holding `u`, on the point list extended by the phantom
// ends; also its derivative with respect to the knot parameter (the direction of travel) when asked.
glm::dvec3 Spline::Eval(double u, glm::dvec3* derivative) const {
  const size_t n = control_.size();
  // The last u belongs to the last segment: with three points, u = 2 gives seg 1 and f = 1, hence
  // the final point. With fewer than two points n - 2 would wrap.
  size_t seg = static_cast<size_t>(std::clamp(std::floor(u), 0.0, static_cast<double>(n - 2)));
  double f = std::clamp(u - static_cast<double>(seg), 0.0, 1.0);
  // The phantom ends must be formed just as in Refresh, or they would not match the knots.
  const glm::dvec3 p0 = seg == 0 ? 2.0 * control_[0] - control_[1] : control_[seg - 1];
  const glm::dvec3& p1 = control_[seg];
  const glm::dvec3& p2 = control_[seg + 1];
  const glm::dvec3 p3 = seg + 2 < n ? control_[seg + 2] : 2.0 * control_[n - 1] - control_[n - 2];
  // knots_ starts with the phantom's knot, so control_[seg] sits at knots_[seg + 1].
  const double t0 = knots_[seg], t1 = knots_[seg + 1], t2 = knots_[seg + 2], t3 = knots_[seg + 3];
  const double t = t1 + f * (t2 - t1);
  glm::dvec3 a1 = ((t1 - t) * p0 + (t - t0) * p1) / (t1 - t0);
  glm::dvec3 a2 = ((t2 - t) * p1 + (t - t1) * p2) / (t2 - t1);
  glm::dvec3 a3 = ((t3 - t) * p2 + (t - t2) * p3) / (t3 - t2);
  glm::dvec3 b1 = ((t2 - t) * a1 + (t - t0) * a2) / (t2 - t0);
  glm::dvec3 b2 = ((t3 - t) * a2 + (t - t1) * a3) / (t3 - t1);
  if (derivative) {
    glm::dvec3 da1 = (p1 - p0) / (t1 - t0);
    glm::dvec3 da2 = (p2 - p1) / (t2 - t1);
    glm::dvec3 da3 = (p3 - p2) / (t3 - t2);
    // The product rule at each level: the first term comes from the changing weights, the second
    // from the changing points.
    glm::dvec3 db1 = (a2 - a1) / (t2 - t0) + ((t2 - t) * da1 + (t - t0) * da2) / (t2 - t0);
    glm::dvec3 db2 = (a3 - a2) / (t3 - t1) + ((t3 - t) * da2 + (t - t1) * da3) / (t3 - t1);
    *derivative = (b2 - b1) / (t2 - t1) + ((t2 - t) * db1 + (t - t1) * db2) / (t2 - t1);
  }
  return ((t2 - t) * b1 + (t - t1) * b2) / (t2 - t1);
}

double Spline::UAtDistance(double distance) const {
  auto it = std::upper_bound(samples_.begin(), samples_.end(), distance,
                             [](double d, const Sample& s) { return d < s.distance; });
  size_t k = it == samples_.begin() ? 0 : static_cast<size_t>(it - samples_.begin()) - 1;
  // At the full length the search lands on the last sample; stepping back keeps k + 1 in range.
  k = std::min(k, samples_.size() - 2);
  const Sample& a = samples_[k];
  const Sample& b = samples_[k + 1];
  double span = b.distance - a.distance;
  // Interpolates u linearly between samples: halfway in distance gives the middle u. A zero span
  // yields the earlier sample.
  double f = span > 0 ? std::clamp((distance - a.distance) / span, 0.0, 1.0) : 0.0;
  return a.u + f * (b.u - a.u);
}

vec3 Spline::Evaluate(double percent) const {
  Refresh();
  if (control_.empty()) return transform()->position();
  if (control_.size() == 1) return ToFloat(control_[0]);
  return ToFloat(Eval(UAtDistance(ClampPercent(percent) * samples_.back().distance)));
}

vec3 Spline::EvaluateTangent(double percent) const {
  Refresh();
  if (control_.size() < 2) return vec3(0);
  glm::dvec3 d;
  Eval(UAtDistance(ClampPercent(percent) * samples_.back().distance), &d);
  double len = glm::length(d);
  // Unit length, or zero where the curve has no usable direction.
  return len > 1e-12 ? ToFloat(d / len) : vec3(0);
}

double Spline::Length() const {
  Refresh();
  return samples_.empty() ? 0.0 : samples_.back().distance;
}

double Spline::Project(const vec3& worldPoint) const {
  Refresh();
  if (control_.size() < 2) return 0;
  const glm::dvec3 q(worldPoint);
  // Nearest point of the sample polyline first...
  size_t best = 0;
  double bestD2 = INFINITY;
  for (size_t k = 0; k + 1 < samples_.size(); ++k) {
    glm::dvec3 a = samples_[k].position, ab = samples_[k + 1].position - a;
    double len2 = glm::dot(ab, ab);
    double s = len2 > 0 ? std::clamp(glm::dot(q - a, ab) / len2, 0.0, 1.0) : 0.0;
    glm::dvec3 c = a + s * ab;
    double d2 = glm::dot(q - c, q - c);
    // The strict comparison keeps the earliest of equally near pieces.
    if (d2 < bestD2) {
      bestD2 = d2;
      best = k;
    }
  }
  // ...then the true curve around it.
  const double from = samples_[best == 0 ? 0 : best - 1].distance;
  const double to = samples_[std::min(best + 2, samples_.size() - 1)].distance;
  double lo = from, hi = to;
  auto gap = [&](double d) {
    glm::dvec3 p = Eval(UAtDistance(d));
    return glm::dot(p - q, p - q);
  };
  // This ratio lets each step reuse one of the two earlier probes, so only one new curve
  // evaluation is needed. After 48 steps the bracket is about 1e-10 of its first width.
  const double kGolden = 0.6180339887498949;
  double x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
  double f1 = gap(x1), f2 = gap(x2);
  for (int i = 0; i < 48; ++i) {
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - kGolden * (hi - lo);
      f1 = gap(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + kGolden * (hi - lo);
      f2 = gap(x2);
    }
  }
  // The search closes in on an end of its bracket without reaching it (a point beyond the curve's end).
  double found = 0.5 * (lo + hi);
  // Ties go to the edge, so a point beyond the curve's end can project to exactly 0 or 1.
  for (double edge : {from, to})
    if (gap(edge) <= gap(found)) found = edge;
  double length = samples_.back().distance;
  return length > 0 ? ClampPercent(found / length) : 0.0;
}

int Spline::PointCount() const {
  Refresh();
  return static_cast<int>(control_.size());
}

vec3 Spline::GetPoint(int index) const {
  Refresh();
  // A bad index is reported and answered with the spline's own position instead of reading out of
  // range.
  if (index < 0 || index >= static_cast<int>(control_.size())) {
    Report(LogLevel::Warning,
           "no control point " + std::to_string(index) + " (it has " + std::to_string(control_.size()) + ")");
    return transform()->position();
  }
  return ToFloat(control_[index]);
}

double Spline::GetPointPercent(int index) const {
  Refresh();
  int n = static_cast<int>(control_.size());
  if (index < 0 || index >= n) {
    Report(LogLevel::Warning, "no control point " + std::to_string(index) + " (it has " + std::to_string(n) + ")");
    return 0;
  }
  // The index check above guarantees a control point, and with it at least one sample.
  double length = samples_.back().distance;
  if (n < 2 || length <= 0) return 0;
  // With three points there are 97 samples, and points 0, 1 and 2 are samples 0, 48 and 96.
  return samples_[static_cast<size_t>(index) * kSamplesPerSegment].distance / length;
}

}  // namespace engine
