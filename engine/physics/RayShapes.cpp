#include "engine/physics/RayShapes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::rayshapes {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Where the ray p + t d (t in 0..1) enters the ball of `radius` around `c`, if it does.
bool EnterBall(const btVector3& p, const btVector3& d, const btVector3& c, float radius, float& t) {
    const btVector3 m = p - c;
    const float a = d.dot(d), b = m.dot(d), k = m.dot(m) - radius * radius;
    if (k > 0 && b > 0) return false;  // outside and moving away
    const float disc = b * b - a * k;
    if (disc < 0 || a <= 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    return t <= 1;
}

}  // namespace

bool Box(const btVector3& from, const btVector3& to, const btVector3& half, Hit& hit) {
    const btVector3 d = to - from;
    float enter = -kInf, leave = kInf;
    int axis = -1;
    float side = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (from[i] < -half[i] || from[i] > half[i]) return false;
            continue;
        }
        const float inv = 1 / d[i];
        float t0 = (-half[i] - from[i]) * inv, t1 = (half[i] - from[i]) * inv;
        float s = -1;  // entering through the face on the negative side
        if (t0 > t1) std::swap(t0, t1), s = 1;
        if (t0 > enter) enter = t0, axis = i, side = s;
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (axis < 0 || enter < 0 || enter > 1) return false;  // a ray from inside hits nothing
    hit.fraction = enter;
    hit.normal = btVector3(0, 0, 0);
    hit.normal[axis] = side;
    return true;
}

bool Sphere(const btVector3& from, const btVector3& to, float radius, Hit& hit) {
    float t;
    if (!EnterBall(from, to - from, btVector3(0, 0, 0), radius, t) || t < 0) return false;
    hit.fraction = t;
    hit.normal = (from + (to - from) * t).normalized();
    return true;
}

bool Capsule(const btVector3& from, const btVector3& to, float radius, float halfHeight, int axis,
             Hit& hit) {
    const btVector3 d = to - from;
    btVector3 start(0, 0, 0);
    start[axis] = std::clamp(from[axis], -halfHeight, halfHeight);
    if ((from - start).length2() <= radius * radius) return false;  // starts inside: no hit
    // The capsule is the union of a finite cylinder and two balls: the ray enters it where it
    // first enters one of them.
    float best = kInf, t;
    btVector3 cap(0, 0, 0);
    cap[axis] = halfHeight;
    if (EnterBall(from, d, cap, radius, t) && t >= 0) best = std::min(best, t);
    if (EnterBall(from, d, -cap, radius, t) && t >= 0) best = std::min(best, t);
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const float a = d[u] * d[u] + d[v] * d[v];
    const float b = from[u] * d[u] + from[v] * d[v];
    const float k = from[u] * from[u] + from[v] * from[v] - radius * radius;
    const float disc = b * b - a * k;
    if (a > 0 && disc >= 0) {
        t = (-b - std::sqrt(disc)) / a;
        const float along = from[axis] + d[axis] * t;
        if (t >= 0 && t < best && along >= -halfHeight && along <= halfHeight) best = t;
    }
    if (!(best <= 1)) return false;
    const btVector3 p = from + d * best;
    btVector3 onAxis(0, 0, 0);
    onAxis[axis] = std::clamp(p[axis], -halfHeight, halfHeight);
    btVector3 n = p - onAxis;
    if (n.length2() < 1e-20f) return false;
    hit.fraction = best;
    hit.normal = n.normalized();
    return true;
}

}  // namespace engine::rayshapes
