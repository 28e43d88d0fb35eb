// The alternative for devices with fast fragment units: the same conversion and adjustments as
// yuvrgb_frag_shader_slow, at full precision.
precision highp float;
varying vec2 texCoord;
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform vec3 gammaRGB;
uniform float color;

// The limited-range offsets are folded into the fourth column, as in the other program.
const mat4 yuvToRgb = mat4(1.164383, 1.164383, 1.164383, 0.0,
                           0.0, -0.391762, 2.017232, 0.0,
                           1.596027, -0.812968, 0.0, 0.0,
                           -0.874202, 0.531668, -1.085631, 1.0);

void main() {
  vec2 uv = vec2(texture2D(tex1, texCoord).r, texture2D(tex2, texCoord).r);
  vec4 rgba = yuvToRgb * vec4(texture2D(tex0, texCoord).r, uv, 1.0);
#ifdef ADJUST
  vec3 rgb = clamp(rgba.rgb, 0.0, 1.0);
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgba.rgb = pow(clamp(mix(vec3(grey), rgb, color), 0.0, 1.0), vec3(1.0) / gammaRGB);
#endif
  gl_FragColor = rgba;
}
