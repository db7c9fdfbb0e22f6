#version 330 core
// What glows: the bright part of the four texels (alpha marks glowing
// surfaces).
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
out vec4 o_color;
void main() {
    vec2 t = 0.5 / vec2(textureSize(u_texColor, 0));
    vec4 sum = texture(u_texColor, v_texcoord0 + vec2(-t.x, -t.y)) + texture(u_texColor, v_texcoord0 + vec2(t.x, -t.y)) +
               texture(u_texColor, v_texcoord0 + vec2(-t.x, t.y)) + texture(u_texColor, v_texcoord0 + vec2(t.x, t.y));
    sum *= 0.25;
    o_color = vec4(sum.rgb * sum.a, 1.0);
}
