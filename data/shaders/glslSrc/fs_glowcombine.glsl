#version 330 core
// Scene on stage 0, glow on stage 1.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform sampler2D u_texTiled;
out vec4 o_color;
void main() {
    vec3 scene = texture(u_texColor, v_texcoord0).rgb;
    vec3 glow = texture(u_texTiled, v_texcoord0).rgb;
    o_color = vec4(scene + glow * 2.0, 1.0);
}
