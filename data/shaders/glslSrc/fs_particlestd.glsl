#version 330 core
// Standard particles: texture x colour, faded by the fog.
in vec4 v_color0;
in vec2 v_texcoord0;
in float v_fog;
uniform sampler2D u_texColor;
uniform vec4 u_fogColor;
uniform float u_alphaRef;
out vec4 o_color;
void main() {
    vec4 c = texture(u_texColor, v_texcoord0) * v_color0;
    if (u_alphaRef > 0.0 && c.a <= u_alphaRef) discard;
    o_color = vec4(c.rgb, c.a * (1.0 - v_fog * u_fogColor.a));
}
