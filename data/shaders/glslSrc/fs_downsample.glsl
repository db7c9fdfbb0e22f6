#version 330 core
// What glows: the bright part of the four texels, above 0.75 in any channel
// and rising to full at 1.0 (alpha masks surfaces out of the glow). Lit
// surfaces of ordinary brightness stay out of it; beams, flashes and
// saturated highlights glow.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
out vec4 o_color;
void main() {
    vec2 t = 0.5 / vec2(textureSize(u_texColor, 0));
    vec4 sum = texture(u_texColor, v_texcoord0 + vec2(-t.x, -t.y)) + texture(u_texColor, v_texcoord0 + vec2(t.x, -t.y)) +
               texture(u_texColor, v_texcoord0 + vec2(-t.x, t.y)) + texture(u_texColor, v_texcoord0 + vec2(t.x, t.y));
    sum *= 0.25;
    vec3 bright = max(sum.rgb - vec3(0.75), vec3(0.0)) * 4.0;
    o_color = vec4(bright * sum.a, 1.0);
}
