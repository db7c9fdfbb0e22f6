#version 330 core
// Lit meshes: colour texture x vertex colour x material diffuse, the
// directional light with the shadow map, fog. Quality variants: 1 drops
// the specular map, 2 ("Low", no shadow map) also the shadow lookup.
in vec3 v_normal;
in vec4 v_color0;
in vec2 v_texcoord0;
in vec3 v_worldPos;
in vec4 v_shadowCoord;
uniform sampler2D u_texColor;
uniform sampler2D u_texShadowMap;
uniform sampler2D u_texSpecular;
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

// The shadow map holds the light-space depth in green (high) and blue
// (low); its clear colour (0x7FFFFFFF) reads as the far plane. It is
// looked up at (0.5 + 0.5 x, 0.5 + 0.5 y): render targets have v = 0 at
// their bottom row.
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
    vec4 base = texture(u_texColor, v_texcoord0) * v_color0 * u_matDiffuse;
    if (u_alphaRef > 0.0 && base.a <= u_alphaRef) discard;
    float lit = max(dot(normalize(v_normal), -u_lightDir.xyz), 0.0) * lightReaches(v_shadowCoord);
    vec3 light = u_lightAmbient.rgb + u_lightDiffuse.rgb * lit;
    light = mix(light * u_shadowColor.rgb, light, max(lit, 1.0 - u_shadowColor.a));
    vec3 c = base.rgb * light;
#if SHADER_VARIANT < 1
    vec3 toEye = normalize(u_eyePos - v_worldPos);
    vec3 h = normalize(toEye - u_lightDir.xyz);
    c += texture(u_texSpecular, v_texcoord0).rgb * u_lightDiffuse.rgb * pow(max(dot(normalize(v_normal), h), 0.0), 32.0) * lit;
#endif
    float fog = clamp((distance(u_eyePos, v_worldPos) - u_fogArgs.x) / max(u_fogArgs.y - u_fogArgs.x, 0.001), 0.0, 1.0);
    o_color = vec4(mix(c, u_fogColor.rgb, fog * u_fogColor.a), base.a);
}
