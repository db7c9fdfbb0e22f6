#version 330 core
// Meshes drawn from an atlas tile: u_meshTileUV = (u, v, tile size), the
// mesh's texture coordinates repeat inside the tile; u_pan scrolls them.
in vec3 v_normal;
in vec4 v_color0;
in vec2 v_texcoord0;
in vec3 v_worldPos;
in vec4 v_shadowCoord;
uniform sampler2D u_texTiled;
uniform vec4 u_matDiffuse;
uniform vec3 u_meshTileUV;
uniform float u_pan;
uniform vec4 u_lightDir;
uniform vec4 u_lightAmbient;
uniform vec4 u_lightDiffuse;
uniform float u_alphaRef;
out vec4 o_color;
void main() {
    vec2 uv = u_meshTileUV.xy + fract(v_texcoord0 + vec2(u_pan, 0.0)) * u_meshTileUV.z;
    vec4 base = texture(u_texTiled, uv) * v_color0 * u_matDiffuse;
    if (u_alphaRef > 0.0 && base.a <= u_alphaRef) discard;
    float lit = max(dot(normalize(v_normal), -u_lightDir.xyz), 0.0);
    o_color = vec4(base.rgb * (u_lightAmbient.rgb + u_lightDiffuse.rgb * lit), base.a);
}
