#version 330 core
// Glow pass 2: a vertical blur; the taps' offsets are made here.
in vec3 a_position;
in vec4 a_color0;
in vec2 a_texcoord0;
uniform mat4 u_modelViewProj;
out vec4 v_color0;
out vec2 v_texcoord0;
void main() {
    gl_Position = u_modelViewProj * vec4(a_position, 1.0);
    v_color0 = a_color0 * (1.0 / 255.0);
    v_texcoord0 = a_texcoord0;
}
