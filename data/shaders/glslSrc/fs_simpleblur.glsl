#version 330 core
// Seven vertical taps with binomial weights.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
out vec4 o_color;
void main() {
    float t = 1.0 / float(textureSize(u_texColor, 0).y);
    const float w[4] = float[4](20.0 / 64.0, 15.0 / 64.0, 6.0 / 64.0, 1.0 / 64.0);
    vec4 sum = texture(u_texColor, v_texcoord0) * w[0];
    for (int i = 1; i < 4; ++i) {
        sum += texture(u_texColor, v_texcoord0 + vec2(0.0, t * float(i))) * w[i];
        sum += texture(u_texColor, v_texcoord0 - vec2(0.0, t * float(i))) * w[i];
    }
    o_color = sum;
}
