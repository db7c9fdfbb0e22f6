#version 330 core
// Screen filter 3: contrast (x), saturation (y) and brightness (z) of
// u_filterArgs; 1 each leaves the picture as it is.
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform vec4 u_filterArgs;
out vec4 o_color;
void main() {
    vec3 c = texture(u_texColor, v_texcoord0).rgb * u_filterArgs.z;
    float l = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(vec3(l), c, u_filterArgs.y);
    c = (c - 0.5) * u_filterArgs.x + 0.5;
    o_color = vec4(clamp(c, 0.0, 1.0), 1.0) * v_color0;
}
