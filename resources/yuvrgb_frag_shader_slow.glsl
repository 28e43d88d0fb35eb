// YUV (limited range, BT.601) to RGB as one matrix product. The program is built twice: as it
// is, for the usual gamma values and colour factor of 1.0 (which change nothing and so cost
// nothing), and with ADJUST defined, which then applies the colour factor (0 grey, 1 unchanged,
// above 1 more saturated) and a gamma per channel. Without them the colour is written
// unclamped: the 8-bit colour buffer clamps it to [0, 1] on its own, at no cost.
precision mediump float;
varying vec2 texCoord;
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform vec3 gammaRGB;
uniform float color;

// The limited-range offsets are folded into the fourth column, so that the colour, alpha
// included, is one product with (y, u, v, 1).
const mat4 yuvToRgb = mat4(1.164383, 1.164383, 1.164383, 0.0,
                           0.0, -0.391762, 2.017232, 0.0,
                           1.596027, -0.812968, 0.0, 0.0,
                           -0.874202, 0.531668, -1.085631, 1.0);

void main() {
  vec4 rgba = yuvToRgb * vec4(texture2D(tex0, texCoord).r, texture2D(tex1, texCoord).r, texture2D(tex2, texCoord).r, 1.0);
#ifdef ADJUST
  vec3 rgb = clamp(rgba.rgb, 0.0, 1.0);
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgba.rgb = pow(clamp(mix(vec3(grey), rgb, color), 0.0, 1.0), vec3(1.0) / gammaRGB);
#endif
  gl_FragColor = rgba;
}
