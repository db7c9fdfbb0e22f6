#version 330 core
// The blur-zoom material: eight taps towards u_center (texture coordinates
// of the source), spread by u_strength.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform vec2 u_center;
uniform float u_strength;
out vec4 o_color;
void main() {
    vec2 d = (u_center - v_texcoord0) * u_strength / 8.0;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) sum += texture(u_texColor, v_texcoord0 + d * float(i));
    o_color = sum / 8.0 * v_color0;
}
