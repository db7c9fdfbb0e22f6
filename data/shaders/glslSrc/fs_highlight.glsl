#version 330 core
// Highlighted and blinking mesh parts: the highlight colour over the part.
in vec3 v_normal;
in vec4 v_color0;
in vec2 v_texcoord0;
in vec3 v_worldPos;
in vec4 v_shadowCoord;
uniform vec4 u_highlightColor;
out vec4 o_color;
void main() {
    o_color = u_highlightColor;
}
