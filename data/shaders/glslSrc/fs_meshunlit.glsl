#version 330 core
// Unlit meshes: colour texture x vertex colour x material diffuse.
in vec3 v_normal;
in vec4 v_color0;
in vec2 v_texcoord0;
in vec3 v_worldPos;
in vec4 v_shadowCoord;
uniform sampler2D u_texColor;
uniform vec4 u_matDiffuse;
uniform float u_alphaRef;
out vec4 o_color;
void main() {
    vec4 c = texture(u_texColor, v_texcoord0) * v_color0 * u_matDiffuse;
    if (u_alphaRef > 0.0 && c.a <= u_alphaRef) discard;
    o_color = c;
}
