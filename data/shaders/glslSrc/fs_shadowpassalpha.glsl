#version 330 core
// Casts no shadow where the colour texture is mostly transparent.
in float v_depth;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
out vec4 o_color;
void main() {
    if (texture(u_texColor, v_texcoord0).a < 0.5) discard;
    float d = clamp(v_depth, 0.0, 1.0) * 255.0;
    float high = floor(d);
    o_color = vec4(0.5, high / 255.0, fract(d), 1.0);
}
