#version 330 core
// Beams: the texture scrolls along the beam (u) with time.
in vec4 v_color0;
in vec2 v_texcoord0;
in float v_fog;
uniform sampler2D u_texColor;
uniform float u_time;
out vec4 o_color;
void main() {
    o_color = texture(u_texColor, v_texcoord0 - vec2(u_time * 2.0, 0.0)) * v_color0;
}
