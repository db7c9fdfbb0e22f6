#version 330 core
// Screen filter 5: a filmic tone curve after an exposure of u_filterArgs.x.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform vec4 u_filterArgs;
out vec4 o_color;
void main() {
    vec3 x = max(texture(u_texColor, v_texcoord0).rgb * max(u_filterArgs.x, 0.0) - 0.004, 0.0);
    vec3 c = (x * (6.2 * x + 0.5)) / (x * (6.2 * x + 1.7) + 0.06);
    o_color = vec4(c, 1.0) * v_color0;
}
