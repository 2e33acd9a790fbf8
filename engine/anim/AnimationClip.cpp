/*
 * Turns keyframed bone tracks into poses and fired events for an unwrapped play time. LoadFile
 * parses a JSON file, fills a clip through reflection and validates it; the samplers and
 * CollectEvents rely on the positive length and the strictly rising key times that Validate
 * enforces. A caller folds its play time with LocalTime before it samples a track, while
 * CollectEvents takes the unfolded times, so that it can tell one loop from the next.
 */
#include "engine/anim/AnimationClip.h"

#include <cmath>
#include <filesystem>

#include "engine/anim/AnimAssetFiles.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Resources.h"

namespace engine {

TIPTOE_ASSET(AnimationClip);

namespace {
[[maybe_unused]] const bool kClipLoader = [] {
    Resources::RegisterLoader(typeid(AnimationClip), {".json"}, &AnimationClip::LoadFile);
    return true;
}();

std::string Join(const std::string& where, const std::string& field) {
    return where.empty() ? field : where + "." + field;
}

// Index of the key segment holding t: keys[i].time <= t < keys[i + 1].time.
template <class Key>
size_t Segment(const std::vector<Key>& keys, float t) {
    // Binary search over at least two keys, since the callers also read keys[i + 1]. With times 0,
    // 0.4 and 1 and t = 0.4, mid is 1, 0.4 <= 0.4 moves lo to 1, and segment 1 is returned.
    size_t lo = 0, hi = keys.size() - 1;
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (keys[mid].time <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

glm::vec4 AsVec(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

template <class V>
V Hermite(const V& p0, const V& m0, const V& p1, const V& m1, float s) {
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * p1 +
           (s3 - s2) * m1;
}

// A Catmull-Rom curve through the keys (values as vectors `V`), evaluated in segment i at
// fraction s. A looping clip whose keys span all of it wraps round (its first and last keys
// are the same pose); any other clip holds its end keys flat.
template <class V, class Key, class ToV>
V SmoothSegment(const std::vector<Key>& keys, size_t i, float s, bool wraps, float length,
                ToV toV) {
    const size_t n = keys.size();
    const V p0 = toV(keys[i].value, nullptr);
    auto value = [&](size_t k) { return toV(keys[k].value, &p0); };
    const float t0 = keys[i].time, t1 = keys[i + 1].time, span = t1 - t0;
    // Previous key of i and next key of i + 1, with their times shifted across the wrap.
    size_t prev = i, next = i + 1;
    float tPrev = t0, tNext = t1;
    if (i > 0) {
        prev = i - 1, tPrev = keys[prev].time;
    } else if (wraps && n > 2) {
        // The last key repeats the first one length later, so the key before the first is n - 2.
        // With keys at 0, 0.5 and 1 in a clip of length 1, segment 0 gets tPrev = 0.5 - 1 = -0.5,
        // and the last segment gets tNext = 0.5 + 1 = 1.5.
        prev = n - 2, tPrev = keys[prev].time - length;
    }
    if (i + 2 < n) {
        next = i + 2, tNext = keys[next].time;
    } else if (wraps && n > 2) {
        next = 1, tNext = keys[next].time + length;
    }
    // Each slope is the difference between the keys on either side over their distance in time,
    // times span to fit the segment's 0 to 1 range. Using the real times keeps the speed
    // continuous across unevenly spaced keys.
    const V m0 =
        tPrev < t0 || prev != i ? (value(i + 1) - value(prev)) * (span / (t1 - tPrev)) : V(0);
    const V m1 = tNext > t1 || next != i + 1 ? (value(next) - p0) * (span / (tNext - t0)) : V(0);
    return Hermite(p0, m0, value(i + 1), m1, s);
}
}  // namespace

void AnimationClip::Reflect(FieldVisitor& v) {
    Asset::Reflect(v);
    v("length", length);
    v("loop", loop);
    v("interpolation", interpolation);
    v("tracks", tracks);
    v("events", events);
}

// The range tests are negated so that a NaN, for which comparisons are false, fails too; an
// infinite length needs the isfinite test.
void AnimationClip::Validate(const std::string& file, const std::string& where) const {
    auto fail = [&](const std::string& field, const std::string& problem) {
        throw AssetError(file + ": " + Join(where, field) + ": " + problem);
    };
    if (!(length > 0) || !std::isfinite(length)) fail("length", "a clip needs a length above 0");
    for (size_t t = 0; t < tracks.size(); ++t) {
        const BoneTrack& track = tracks[t];
        const std::string at = "tracks[" + std::to_string(t) + "]";
        if (track.rotation.empty() && track.position.empty())
            fail(at, "a track needs rotation or position keys");
        auto checkTimes = [&](const auto& keys, const char* list) {
            for (size_t k = 0; k < keys.size(); ++k) {
                const std::string key = at + "." + list + "[" + std::to_string(k) + "].time";
                if (!(keys[k].time >= 0 && keys[k].time <= length))
                    fail(key, "outside the clip's length of " + std::to_string(length) + " s");
                // Equal times are refused as well, so a segment of checked keys has a span above
                // 0.
                if (k > 0 && keys[k].time <= keys[k - 1].time)
                    fail(key, "keys must be in increasing time order");
            }
        };
        checkTimes(track.rotation, "rotation");
        checkTimes(track.position, "position");
    }
    for (size_t e = 0; e < events.size(); ++e) {
        const std::string at = "events[" + std::to_string(e) + "]";
        if (events[e].name.empty()) fail(at + ".name", "an event needs a name");
        if (!(events[e].time >= 0 && events[e].time <= length))
            fail(at + ".time", "outside the clip's length of " + std::to_string(length) + " s");
    }
}

// At play time 5 a looping clip of 2 s gives fmod(5, 2) = 1, and a non-looping one gives 2. A
// looping clip at exactly its length is back at 0.
float AnimationClip::LocalTime(double playTime) const {
    if (playTime <= 0) return 0;
    if (!loop) return playTime >= length ? length : static_cast<float>(playTime);
    double t = std::fmod(playTime, static_cast<double>(length));
    return static_cast<float>(t < 0 ? t + length : t);
}

Quaternion AnimationClip::SampleRotation(const BoneTrack& track, float t) const {
    const auto& keys = track.rotation;
    if (keys.empty()) return math::Identity();
    // Outside the keys the nearest end key holds. Past these returns there are at least two keys
    // with t strictly between the ends, as Segment needs.
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    const size_t i = Segment(keys, t);
    const RotationKey& a = keys[i];
    const RotationKey& b = keys[i + 1];
    const float span = b.time - a.time;
    const float s = span > 0 ? (t - a.time) / span : 0;
    if (interpolation == Interpolation::Linear) return math::Slerp(a.value, b.value, s);
    // The curve runs on the quaternions' components, every key flipped into the hemisphere of
    // the segment's start so that it takes the short way round.
    const glm::vec4 v = SmoothSegment<glm::vec4>(
        keys, i, s, loop && keys.front().time == 0 && keys.back().time == length, length,
        [](const Quaternion& q, const glm::vec4* near) {
            glm::vec4 c = AsVec(q);
            return near && glm::dot(c, *near) < 0 ? -c : c;
        });
    // Blending components does not keep unit length, so the result is normalised. The constructor
    // takes w first, whereas AsVec stores it last.
    return glm::normalize(Quaternion(v.w, v.x, v.y, v.z));
}

Vector3 AnimationClip::SamplePosition(const BoneTrack& track, float t) const {
    const auto& keys = track.position;
    if (keys.empty()) return Vector3(0);
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    const size_t i = Segment(keys, t);
    const PositionKey& a = keys[i];
    const PositionKey& b = keys[i + 1];
    const float span = b.time - a.time;
    const float s = span > 0 ? (t - a.time) / span : 0;
    if (interpolation == Interpolation::Linear) return a.value + (b.value - a.value) * s;
    return SmoothSegment<Vector3>(keys, i, s,
                                  loop && keys.front().time == 0 && keys.back().time == length,
                                  length, [](const Vector3& p, const Vector3*) { return p; });
}

// Appends to `out`. The pointers aim into `events`, so they hold only while that vector is
// unchanged. Equal or falling times collect nothing, so playing backwards fires no events.
void AnimationClip::CollectEvents(double from, double to,
                                  std::vector<const AnimationEvent*>& out) const {
    if (events.empty() || !(to > from) || !(length > 0)) return;
    // An event at the very end of a looping clip is the start of its next pass.
    auto at = [&](const AnimationEvent& e) {
        return loop && e.time >= length ? 0.0 : double(e.time);
    };
    auto pass = [&](double offset) {
        // Only the entries of this pass are sorted; passes run in rising order, so the whole
        // addition ends up in time order.
        const size_t first = out.size();
        for (const AnimationEvent& e : events)
            if (at(e) + offset >= from && at(e) + offset < to) out.push_back(&e);
        std::stable_sort(
            out.begin() + first, out.end(),
            [&](const AnimationEvent* x, const AnimationEvent* y) { return at(*x) < at(*y); });
    };
    if (!loop) {
        pass(0);
        return;
    }
    // One pass per loop the step touches; a huge step on a tiny clip is capped, not frozen.
    constexpr double kMaxPasses = 1000;
    // For a 2 s clip going from 1.5 to 4.5, k runs from 0 to 2. An event at 0.5 is tested at 0.5,
    // 2.5 and 4.5 and fires once, at 2.5, since the end is exclusive. The cap keeps the latest
    // passes.
    double k = std::floor(from / length);
    const double last = std::floor(to / length);
    if (last - k > kMaxPasses) k = last - kMaxPasses;
    for (; k <= last; ++k) pass(k * length);
}

std::shared_ptr<Asset> AnimationClip::LoadFile(const std::string& file) {
    nlohmann::json j = anim_files::Parse(file);
    if (!j.is_object() || !j.contains("type") || j["type"] != "AnimationClip")
        throw AssetError(file + ": type: expected \"AnimationClip\"");
    auto clip = std::make_shared<AnimationClip>();
    clip->SetName(std::filesystem::path(file).stem().string());
    anim_files::Resolver resolver(file);
    JsonReader reader(j, file, "AnimationClip", resolver);
    reader.ReadInto(*clip);
    clip->Validate(file, "AnimationClip");
    return clip;
}

}  // namespace engine
