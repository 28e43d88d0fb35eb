// Passes the quad through (it is already in clip coordinates) and maps it onto the part of the
// textures that holds the picture: (0, 0) to ratio, first row at the top, first column at the left.
// A yScale of -1 draws the picture upside down (first row at the bottom), as a frame buffer read
// back row by row gives it top first.
attribute vec4 Position;
uniform vec2 ratio;
uniform float yScale;
varying vec2 texCoord;

void main() {
  gl_Position = vec4(Position.x, Position.y * yScale, Position.z, Position.w);
  texCoord = vec2((Position.x + 1.0) * 0.5 * ratio.x, (1.0 - Position.y) * 0.5 * ratio.y);
}
