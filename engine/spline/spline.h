#pragma once
// A smooth path through control points, for rails and anything else that rides a curve.
//
// The control points are the world positions of the object's direct children in child order (the
// level data places "RailPoint0".."RailPointN" under the rail), or, for an object without children, the
// `points` list in the object's local space. The curve is a centripetal Catmull-Rom spline through every
// point, clamped at both ends (it starts on the first point and ends on the last). Percents run from 0 to
// 1 by distance along the curve, so riding at a steady percent rate is riding at a steady speed.
//
// The curve follows its points: moving the object or a child rebuilds it on the next query.
#include <cstdint>
#include <vector>

#include "engine/core/registry.h"

namespace engine {

class Spline : public Component {
  VESKO_COMPONENT(Spline, Component)
 public:
  std::vector<vec3> points;  // local positions, used only when the object has no children

  // World position at `percent` (clamped to 0..1).
  vec3 Evaluate(double percent) const;
  // Unit direction of travel at `percent`; zero for a curve of fewer than two distinct points.
  vec3 EvaluateTangent(double percent) const;
  // Length of the curve in world units.
  double Length() const;
  // Percent of the curve point nearest to `worldPoint`.
  double Project(const vec3& worldPoint) const;

  // Distinct control points in world space (a point repeating the one before it is dropped), and the
  // percent at which the curve passes each.
  int PointCount() const;
  vec3 GetPoint(int index) const;
  double GetPointPercent(int index) const;

 private:
  struct Sample {
    double u;         // curve parameter: segment index + fraction within it
    double distance;  // from the start along the curve
    glm::dvec3 position;
  };
  void Refresh() const;
  bool UpToDate() const;
  double UAtDistance(double distance) const;
  glm::dvec3 Eval(double u, glm::dvec3* derivative = nullptr) const;

  // Built lazily and rebuilt when the points moved (`const` queries share it).
  mutable bool built_ = false;
  mutable bool fromChildren_ = false;
  mutable std::vector<std::pair<uint64_t, uint64_t>> key_;  // (instance id, transform version) of the sources
  mutable std::vector<vec3> keyPoints_;                  // `points` as last built
  mutable std::vector<glm::dvec3> control_;                 // distinct world points
  mutable std::vector<double> knots_;                       // centripetal knot per point, phantom ends included
  mutable std::vector<Sample> samples_;
  mutable bool warnedEmpty_ = false;
};

}  // namespace engine
