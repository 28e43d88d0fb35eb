// YUV (limited range, BT.601) to RGB, then the colour factor (0 grey, 1 unchanged, above 1 more
// saturated) and a gamma per channel (1.0 leaves the channel unchanged).
precision mediump float;
varying vec2 texCoord;
uniform sampler2D tex0;
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform vec3 gammaRGB;
uniform float color;

void main() {
  float y = 1.164383 * (texture2D(tex0, texCoord).r - 0.0627451);
  float u = texture2D(tex1, texCoord).r - 0.5019608;
  float v = texture2D(tex2, texCoord).r - 0.5019608;
  vec3 rgb = vec3(y + 1.596027 * v,
                  y - 0.391762 * u - 0.812968 * v,
                  y + 2.017232 * u);
  rgb = clamp(rgb, 0.0, 1.0);
  float grey = dot(rgb, vec3(0.299, 0.587, 0.114));
  rgb = clamp(mix(vec3(grey), rgb, color), 0.0, 1.0);
  gl_FragColor = vec4(pow(rgb, vec3(1.0) / gammaRGB), 1.0);
}
