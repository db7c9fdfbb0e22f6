#version 330 core
// Unlit skinned meshes (and the skinned highlight draw).
in vec3 a_position;
in vec3 a_normal;
in vec4 a_color0;
in vec4 a_indices;
in vec2 a_texcoord0;
uniform mat4 u_model[32];
uniform mat4 u_viewProj;
out vec3 v_normal;
out vec4 v_color0;
out vec2 v_texcoord0;
out vec3 v_worldPos;
out vec4 v_shadowCoord;
void main() {
    mat4 bone = u_model[clamp(int(a_indices.x), 0, 31)];
    vec4 world = bone * vec4(a_position, 1.0);
    gl_Position = u_viewProj * world;
    v_normal = normalize((bone * vec4(a_normal, 0.0)).xyz);
    v_color0 = a_color0 * (1.0 / 255.0);
    v_texcoord0 = a_texcoord0;
    v_worldPos = world.xyz;
    v_shadowCoord = vec4(0.0, 0.0, 0.0, 1.0);
}
