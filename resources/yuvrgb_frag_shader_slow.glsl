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

const mat3 yuvToRgb = mat3(1.164383, 1.164383, 1.164383,
                           0.0, -0.391762, 2.017232,
                           1.596027, -0.812968, 0.0);
const vec3 offset = vec3(0.0627451, 0.5019608, 0.5019608);

void main() {
  vec3 yuv = vec3(texture2D(tex0, texCoord).r, texture2D(tex1, texCoord).r, texture2D(tex2, texCoord).r) - offset;
  vec3 rgb = yuvToRgb * yuv;
#ifdef ADJUST
  rgb = clamp(rgb, 0.0, 1.0);
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = pow(clamp(mix(vec3(grey), rgb, color), 0.0, 1.0), vec3(1.0) / gammaRGB);
#endif
  gl_FragColor = vec4(rgb, 1.0);
}
