#version 330 core
// Cloaked units: a shimmering outline; u_stealthArgs = (rim strength,
// speed, alpha, unused).
in vec3 v_normal;
in vec4 v_color0;
in vec2 v_texcoord0;
in vec3 v_worldPos;
in vec4 v_shadowCoord;
uniform vec4 u_stealthArgs;
uniform vec4 u_matDiffuse;
uniform vec3 u_eyePos;
uniform float u_time;
out vec4 o_color;
void main() {
    float rim = 1.0 - abs(dot(normalize(u_eyePos - v_worldPos), normalize(v_normal)));
    float shimmer = 0.5 + 0.5 * sin(u_time * u_stealthArgs.y + v_worldPos.y * 4.0);
    o_color = vec4(u_matDiffuse.rgb, pow(rim, 2.0) * u_stealthArgs.x * shimmer * u_stealthArgs.z);
}
