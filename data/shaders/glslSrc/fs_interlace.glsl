#version 330 core
// The interlace material: dark scan lines (u_interlace = their strength),
// red and blue pulled apart by u_rgbdisplacement texels, zoomed in by u_zoom
// (0 = no zoom).
in vec4 v_color0;
in vec2 v_texcoord0;
uniform sampler2D u_texColor;
uniform float u_rgbdisplacement;
uniform float u_interlace;
uniform float u_zoom;
uniform float u_time;
out vec4 o_color;
void main() {
    vec2 size = vec2(textureSize(u_texColor, 0));
    vec2 uv = 0.5 + (v_texcoord0 - 0.5) / max(1.0 + u_zoom, 0.01);
    vec2 shift = vec2(u_rgbdisplacement / size.x, 0.0);
    vec3 c = vec3(texture(u_texColor, uv + shift).r, texture(u_texColor, uv).g, texture(u_texColor, uv - shift).b);
    float line = mod(floor(uv.y * size.y + u_time * 30.0), 2.0);
    o_color = vec4(c * (1.0 - u_interlace * line), 1.0) * v_color0;
}
