#version 330 core
// The blur material, one direction a pass: seven taps along u_center (in
// texels: (d, 0) blurs across, (0, d) down), binomial weights.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform vec2 u_center;
out vec4 o_color;
void main() {
    vec2 step = u_center / 3.0 / vec2(textureSize(u_texColor, 0));
    const float w[4] = float[4](20.0 / 64.0, 15.0 / 64.0, 6.0 / 64.0, 1.0 / 64.0);
    vec4 sum = texture(u_texColor, v_texcoord0) * w[0];
    for (int i = 1; i < 4; ++i) {
        sum += texture(u_texColor, v_texcoord0 + step * float(i)) * w[i];
        sum += texture(u_texColor, v_texcoord0 - step * float(i)) * w[i];
    }
    o_color = sum * v_color0;
}
