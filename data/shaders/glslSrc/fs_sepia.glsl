#version 330 core
// Screen filter 1: sepia, mixed in by u_filterArgs.x (0 = none, 1 = full).
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform vec4 u_filterArgs;
out vec4 o_color;
void main() {
    vec4 c = texture(u_texColor, v_texcoord0);
    vec3 s = vec3(dot(c.rgb, vec3(0.393, 0.769, 0.189)),
                  dot(c.rgb, vec3(0.349, 0.686, 0.168)),
                  dot(c.rgb, vec3(0.272, 0.534, 0.131)));
    o_color = vec4(mix(c.rgb, min(s, vec3(1.0)), clamp(u_filterArgs.x, 0.0, 1.0)), 1.0) * v_color0;
}
