#version 330 core
// Textured 2-D drawing; also the plain copy of the post-filter chain.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform float u_alphaRef;
out vec4 o_color;
void main() {
    vec4 c = texture(u_texColor, v_texcoord0) * v_color0;
    if (u_alphaRef > 0.0 && c.a <= u_alphaRef) discard;
    o_color = c;
}
