#version 330 core
// The shadow pass of skinned meshes: the bone of the first index.
in vec3 a_position;
in vec4 a_indices;
uniform mat4 u_model[32];
uniform mat4 u_viewProj;
out float v_depth;
void main() {
    gl_Position = u_viewProj * (u_model[clamp(int(a_indices.x), 0, 31)] * vec4(a_position, 1.0));
    v_depth = gl_Position.z / gl_Position.w;
}
