#version 330 core
// The shadow pass of alpha-tested meshes: depth and the texture coordinate.
in vec3 a_position;
in vec2 a_texcoord0;
uniform mat4 u_modelViewProj;
out float v_depth;
out vec2 v_texcoord0;
void main() {
    gl_Position = u_modelViewProj * vec4(a_position, 1.0);
    v_depth = gl_Position.z / gl_Position.w;
    v_texcoord0 = a_texcoord0;
}
