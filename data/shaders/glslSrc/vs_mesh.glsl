#version 330 core
// Lit static meshes. Matrices are the engine's row-vector matrices as
// stored: GLSL reads them transposed, so M * v here is the engine's v x M.
in vec3 a_position;
in vec3 a_normal;
in vec4 a_color0;
in vec2 a_texcoord0;
uniform mat4 u_model[32];
uniform mat4 u_viewProj;
uniform mat4 u_viewProjX;
out vec3 v_normal;
out vec4 v_color0;
out vec2 v_texcoord0;
out vec3 v_worldPos;
out vec4 v_shadowCoord;
void main() {
    vec4 world = u_model[0] * vec4(a_position, 1.0);
    gl_Position = u_viewProj * world;
    v_normal = normalize((u_model[0] * vec4(a_normal, 0.0)).xyz);
    v_color0 = a_color0 * (1.0 / 255.0);
    v_texcoord0 = a_texcoord0;
    v_worldPos = world.xyz;
    v_shadowCoord = u_viewProjX * world;
}
