#version 330 core
// Untextured 2-D drawing.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform float u_alphaRef;
out vec4 o_color;
void main() {
    if (u_alphaRef > 0.0 && v_color0.a <= u_alphaRef) discard;
    o_color = v_color0;
}
