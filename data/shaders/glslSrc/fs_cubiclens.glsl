#version 330 core
// Screen filter 6: cubic lens distortion, k = u_filterArgs.x, cubic
// term u_filterArgs.y; outside the picture is black.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform vec4 u_filterArgs;
out vec4 o_color;
void main() {
    vec2 d = v_texcoord0 - 0.5;
    float r2 = dot(d, d);
    float f = 1.0 + r2 * (u_filterArgs.x + u_filterArgs.y * sqrt(r2));
    vec2 uv = 0.5 + d * f;
    vec3 c = texture(u_texColor, uv).rgb;
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) c = vec3(0.0);
    o_color = vec4(c, 1.0) * v_color0;
}
