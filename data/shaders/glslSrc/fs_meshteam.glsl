#version 330 core
// Lit meshes in their team's colour: where the remap texture's red is
// set, the colour texture is tinted by the material diffuse (the team
// colour). Variants as fs_mesh.
in vec3 v_normal;
in vec4 v_color0;
in vec2 v_texcoord0;
in vec3 v_worldPos;
in vec4 v_shadowCoord;
uniform sampler2D u_texColor;
uniform sampler2D u_texColorRemap;
uniform sampler2D u_texShadowMap;
uniform vec4 u_matDiffuse;
uniform vec4 u_lightDir;
uniform vec4 u_lightAmbient;
uniform vec4 u_lightDiffuse;
uniform vec4 u_shadowColor;
uniform vec4 u_fogColor;
uniform vec4 u_fogArgs;
uniform vec3 u_eyePos;
uniform float u_alphaRef;
out vec4 o_color;

float lightReaches(vec4 shadowCoord) {
#if SHADER_VARIANT >= 2
    return 1.0;
#else
    vec3 p = shadowCoord.xyz / shadowCoord.w;
    vec2 uv = 0.5 + 0.5 * p.xy;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) return 1.0;
    vec4 s = texture(u_texShadowMap, uv);
    float stored = s.g + s.b * (1.0 / 255.0);
    return p.z - 0.004 > stored ? 0.0 : 1.0;
#endif
}

void main() {
    vec4 tex = texture(u_texColor, v_texcoord0);
    float mask = texture(u_texColorRemap, v_texcoord0).r;
    vec4 base = vec4(mix(tex.rgb, tex.rgb * u_matDiffuse.rgb, mask), tex.a) * v_color0;
    if (u_alphaRef > 0.0 && base.a <= u_alphaRef) discard;
    float lit = max(dot(normalize(v_normal), -u_lightDir.xyz), 0.0) * lightReaches(v_shadowCoord);
    vec3 light = u_lightAmbient.rgb + u_lightDiffuse.rgb * lit;
    light = mix(light * u_shadowColor.rgb, light, max(lit, 1.0 - u_shadowColor.a));
    float fog = clamp((distance(u_eyePos, v_worldPos) - u_fogArgs.x) / max(u_fogArgs.y - u_fogArgs.x, 0.001), 0.0, 1.0);
    o_color = vec4(mix(base.rgb * light, u_fogColor.rgb, fog * u_fogColor.a), base.a);
}
