#version 330 core
// Font pages: the glyph's coverage is the page's alpha, tinted by the
// vertex colour.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform float u_alphaRef;
out vec4 o_color;
void main() {
    vec4 t = texture(u_texColor, v_texcoord0);
    vec4 c = vec4(v_color0.rgb * t.rgb, v_color0.a * t.a);
    if (u_alphaRef > 0.0 && c.a <= u_alphaRef) discard;
    o_color = c;
}
