#version 330 core
// The blur material: a 3 x 3 box around each pixel, u_center.x texels apart.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform vec2 u_center;
out vec4 o_color;
void main() {
    vec2 step = max(u_center.x, 1.0) / vec2(textureSize(u_texColor, 0));
    vec4 sum = vec4(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(u_texColor, v_texcoord0 + vec2(x, y) * step);
    o_color = sum / 9.0 * v_color0;
}
