#version 330 core
// The shadow pass (view 1): light-space depth of static meshes.
in vec3 a_position;
uniform mat4 u_modelViewProj;
out float v_depth;
void main() {
    gl_Position = u_modelViewProj * vec4(a_position, 1.0);
    v_depth = gl_Position.z / gl_Position.w;
}
