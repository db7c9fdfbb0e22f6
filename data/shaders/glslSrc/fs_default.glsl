#version 330 core
// The fallback colour: the material's diffuse over the vertex colour.
in vec4 v_color0;
uniform vec4 u_matDiffuse;
out vec4 o_color;
void main() {
    o_color = v_color0 * u_matDiffuse;
}
