#pragma once

// GLSL sources of the renderer's programs, written to the GLES 3.0 subset; the window puts
// the matching #version line and precisions in front of them, and the #defines of a variant
// (MAIN_TEXTURE: the material has "_MainTexture"; RECEIVE_SHADOWS; FACET: "flat" for a mesh
// whose triangles each have one normal, else empty).
namespace engine::shaders {

// Lighting is worked out per vertex (Lambert from the sun, a sky/ground ambient, a rim tint
// that marks mission places): a software renderer is short of fill rate, and the game's
// low-poly shapes look the same either way. Shadow-map taps stay per pixel.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// Per instance: objects that share mesh and material are drawn in one call.
layout(location = 3) in mat4 aModel;
layout(location = 7) in mat3 aNormalMat;
uniform mat4 uViewProj;
uniform mat4 uShadowMat;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec4 uRim;
uniform vec3 uEye;
out vec2 vUv;
#ifdef RECEIVE_SHADOWS
FACET out vec3 vAmbient;  // ambient and rim
FACET out vec3 vDirect;   // the sun's share, before shadowing
out vec4 vShadow;
#else
FACET out vec3 vLight;  // all of it: with nothing to shadow, one colour to interpolate per pixel
#endif
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    vec3 n = normalize(aNormalMat * aNormal);
    float ndl = max(dot(n, uLightDir), 0.0);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    if (uRim.a > 0.0) {
        float rim = 1.0 - max(dot(n, normalize(uEye - w.xyz)), 0.0);
        ambient += uRim.rgb * (rim * rim * uRim.a);
    }
    vec3 direct = uLightColor * ndl;
    vUv = aUv;
#ifdef RECEIVE_SHADOWS
    vAmbient = ambient;
    vDirect = direct;
    vShadow = uShadowMat * w;
#else
    vLight = ambient + direct;
#endif
    gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kLitFragment = R"(
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform vec3 uEmission;
out vec4 fragColor;
#ifdef RECEIVE_SHADOWS
FACET in vec3 vAmbient;
FACET in vec3 vDirect;
in vec4 vShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
float Shadow() {
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float s = texture(uShadowMap, vec3(p.xy + vec2(-0.6, -0.6) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.6, -0.6) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.6, 0.6) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.6, 0.6) * uShadowTexel, p.z));
    return 1.0 - uShadowStrength * (1.0 - s * 0.25);
}
#else
FACET in vec3 vLight;
#endif
void main() {
    vec4 base = uColor;
#ifdef MAIN_TEXTURE
    base *= texture(uMainTex, vUv);
#endif
#ifdef RECEIVE_SHADOWS
    vec3 light = vAmbient + vDirect * Shadow();
#else
    vec3 light = vLight;
#endif
    fragColor = vec4(base.rgb * light + uEmission, base.a);
}
)";

// Unlit surfaces (the guards' view cones) share the lit vertex shader.
inline constexpr const char* kUnlitFragment = R"(
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uMainTex;
out vec4 fragColor;
void main() {
#ifdef MAIN_TEXTURE
    fragColor = uColor * texture(uMainTex, vUv);
#else
    fragColor = uColor;
#endif
}
)";

// The outline hull: every vertex is pushed away from the object's projected centre by the
// outline width in pixels; the stencil keeps the object itself uncovered.
inline constexpr const char* kOutlineVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec3 uCenter;
uniform vec2 uHalfSize;
uniform float uWidth;
void main() {
    vec4 c = uViewProj * (uModel * vec4(aPos, 1.0));
    vec4 o = uViewProj * (uModel * vec4(uCenter, 1.0));
    if (c.w > 0.0 && o.w > 0.0) {
        vec2 d = (c.xy / c.w - o.xy / o.w) * uHalfSize;
        float len = length(d);
        if (len > 1e-4) c.xy += (d / len) * uWidth / uHalfSize * c.w;
    }
    gl_Position = c;
}
)";

inline constexpr const char* kOutlineFragment = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    fragColor = uColor;
}
)";

inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (uModel * vec4(aPos, 1.0));
}
)";

inline constexpr const char* kDepthFragment = R"(
out vec4 fragColor;
void main() {
    fragColor = vec4(1.0);
}
)";

inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec3 aCenter;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSize;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec4 vColor;
out vec2 vCorner;
void main() {
    vec3 p = aCenter + (uRight * aCorner.x + uUp * aCorner.y) * aSize;
    vColor = aColor;
    vCorner = aCorner;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec4 vColor;
in vec2 vCorner;
out vec4 fragColor;
void main() {
    float a = 1.0 - smoothstep(0.6, 1.0, length(vCorner) * 2.0);
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Blob shadows: soft dark discs on the ground under shadow casters, one blend per pixel.
// The scene drawn below full size, stretched over the window: one triangle that covers the
// screen, made from the vertex index alone (no vertex data), sampling the smaller target.
inline constexpr const char* kUpscaleVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUpscaleFragment = R"(
in vec2 vUv;
uniform sampler2D uMainTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uMainTex, vUv);
}
)";

inline constexpr const char* kBlobVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in float aAlpha;
uniform mat4 uViewProj;
out vec2 vCorner;
out float vAlpha;
void main() {
    vCorner = aCorner;
    vAlpha = aAlpha;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kBlobFragment = R"(
in vec2 vCorner;
in float vAlpha;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
    // A quadratic fall-off from the centre to the rim: no square root, no smoothstep.
    float r2 = dot(vCorner, vCorner) * 4.0;
    fragColor = vec4(uColor.rgb, vAlpha * clamp(1.0 - r2, 0.0, 1.0));
}
)";

}  // namespace engine::shaders
