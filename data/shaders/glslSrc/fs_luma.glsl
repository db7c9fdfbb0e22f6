#version 330 core
// Screen filter 2: grey by luma, mixed in by u_filterArgs.x.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform vec4 u_filterArgs;
out vec4 o_color;
void main() {
    vec4 c = texture(u_texColor, v_texcoord0);
    float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    o_color = vec4(mix(c.rgb, vec3(l), clamp(u_filterArgs.x, 0.0, 1.0)), 1.0) * v_color0;
}
