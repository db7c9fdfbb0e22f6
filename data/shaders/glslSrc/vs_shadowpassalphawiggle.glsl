#version 330 core
// The alpha-tested shadow pass of swaying meshes (as vs_meshwiggle).
in vec3 a_position;
in vec4 a_color0;
in vec2 a_texcoord0;
uniform mat4 u_model[32];
uniform mat4 u_viewProj;
uniform float u_time;
out float v_depth;
out vec2 v_texcoord0;
void main() {
    vec4 world = u_model[0] * vec4(a_position, 1.0);
    float amount = a_color0.a * (1.0 / 255.0) * 0.1;
    world.xz += amount * vec2(sin(u_time * 2.0 + world.x * 0.5), cos(u_time * 1.7 + world.z * 0.5));
    gl_Position = u_viewProj * world;
    v_depth = gl_Position.z / gl_Position.w;
    v_texcoord0 = a_texcoord0;
}
