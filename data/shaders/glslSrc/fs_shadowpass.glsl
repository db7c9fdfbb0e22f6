#version 330 core
// Light-space depth (0..1: matOrtho's range) in green (high) and blue
// (low), as the lit mesh shaders read it; red keeps the clear's value.
in float v_depth;
out vec4 o_color;
void main() {
    float d = clamp(v_depth, 0.0, 1.0) * 255.0;
    float high = floor(d);
    o_color = vec4(0.5, high / 255.0, fract(d), 1.0);
}
