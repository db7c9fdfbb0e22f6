#version 330 core
// Unlit meshes that reflect the sky cube.
in vec3 v_normal;
in vec4 v_color0;
in vec2 v_texcoord0;
in vec3 v_worldPos;
in vec4 v_shadowCoord;
uniform sampler2D u_texColor;
uniform samplerCube u_texCube;
uniform vec4 u_matDiffuse;
uniform vec3 u_eyePos;
out vec4 o_color;
void main() {
    vec3 r = reflect(normalize(v_worldPos - u_eyePos), normalize(v_normal));
    vec4 c = texture(u_texColor, v_texcoord0) * v_color0 * u_matDiffuse;
    o_color = vec4(c.rgb + texture(u_texCube, r).rgb * 0.5, c.a);
}
