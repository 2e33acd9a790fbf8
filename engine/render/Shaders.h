#pragma once

// GLSL sources of the renderer's programs, written to the GLES 3.0 subset; the window puts
// the matching #version line and precisions in front of them.
namespace engine::shaders {

inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uShadowMat;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
out vec3 vWorld;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    vShadow = uShadowMat * w;
    gl_Position = uViewProj * w;
}
)";

// Lambert with a sky/ground ambient, a shadow map with 2x2 filtered taps, emission (the
// highlight glow) and a rim tint that marks mission places.
inline constexpr const char* kLitFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
in vec3 vWorld;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uEmission;
uniform vec4 uRim;
uniform vec3 uEye;
uniform sampler2DShadow uShadowMap;
uniform float uShadowStrength;
uniform int uReceive;
uniform vec2 uShadowTexel;
out vec4 fragColor;
float Shadow() {
    if (uReceive == 0) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float s = texture(uShadowMap, vec3(p.xy + vec2(-0.6, -0.6) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.6, -0.6) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.6, 0.6) * uShadowTexel, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.6, 0.6) * uShadowTexel, p.z));
    return s * 0.25;
}
void main() {
    vec4 base = uColor * texture(uMainTex, vUv);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float ndl = max(dot(n, uLightDir), 0.0);
    float sh = ndl > 0.0 ? Shadow() : 1.0;
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 light = ambient + uLightColor * ndl * (1.0 - uShadowStrength * (1.0 - sh));
    float rim = 1.0 - max(dot(n, normalize(uEye - vWorld)), 0.0);
    vec3 c = base.rgb * light + uEmission + uRim.rgb * (rim * rim * uRim.a);
    fragColor = vec4(c, base.a);
}
)";

inline constexpr const char* kUnlitFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
in vec3 vWorld;
uniform vec4 uColor;
uniform sampler2D uMainTex;
out vec4 fragColor;
void main() {
    fragColor = uColor * texture(uMainTex, vUv);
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

}  // namespace engine::shaders
