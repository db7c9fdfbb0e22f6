#version 330 core
// Particles, beams and decals arrive as UI vertices already in world space.
in vec3 a_position;
in vec4 a_color0;
in vec2 a_texcoord0;
uniform mat4 u_modelViewProj;
uniform mat4 u_model[32];
uniform vec3 u_eyePos;
uniform vec4 u_fogArgs;
out vec4 v_color0;
out vec2 v_texcoord0;
out float v_fog;
void main() {
    vec4 world = u_model[0] * vec4(a_position, 1.0);
    gl_Position = u_modelViewProj * vec4(a_position, 1.0);
    v_color0 = a_color0 * (1.0 / 255.0);
    v_texcoord0 = a_texcoord0;
    v_fog = clamp((distance(u_eyePos, world.xyz) - u_fogArgs.x) / max(u_fogArgs.y - u_fogArgs.x, 0.001), 0.0, 1.0);
}
