// The alternative for devices with fast fragment units: the same conversion and adjustments as
// yuvrgb_frag_shader_slow, at full precision.
precision highp float;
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
  vec2 uv = vec2(texture2D(tex1, texCoord).r, texture2D(tex2, texCoord).r);
  vec3 rgb = yuvToRgb * (vec3(texture2D(tex0, texCoord).r, uv) - offset);
#ifdef ADJUST
  rgb = clamp(rgb, 0.0, 1.0);
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = pow(clamp(mix(vec3(grey), rgb, color), 0.0, 1.0), vec3(1.0) / gammaRGB);
#endif
  gl_FragColor = vec4(rgb, 1.0);
}
