#version 330 core
// Screen filter 4: u_filterArgs.x levels per channel (at least 2).
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform vec4 u_filterArgs;
out vec4 o_color;
void main() {
    float levels = max(u_filterArgs.x, 2.0) - 1.0;
    vec3 c = texture(u_texColor, v_texcoord0).rgb;
    o_color = vec4(floor(c * levels + 0.5) / levels, 1.0) * v_color0;
}
