/*
 * Uploads a picture's three planes as luminance textures and draws them with one quad into an
 * offscreen renderbuffer, without converting the colours. The constructor makes a context of its
 * own current and sets all the state that stays fixed, so that draw() only uploads, draws and
 * waits. Nothing binds the context, program or framebuffer again later, so the context must stay
 * current on the calling thread until the last draw(). Check ready() first: it stays false when no
 * context could be made current.
 */
#pragma once
// The floor of every drawing benchmark: the least GL work that shows a YUV picture.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <memory>
#include <string>

#include "platform/gl/GLContext.h"
#include "session/decoding/PictureData.h"

namespace benchfigures {

// The least GL work that shows a YUV picture: the three planes uploaded into textures of the
// picture's size and sampled once each into the colour channels, at the view's render size.
class MinimalGLPass {
 public:
  MinimalGLPass(int renderWidth, int renderHeight) : context_(platform::GLContext::create()) {
    if (!context_ || !context_->makeCurrent()) return;
    glGenRenderbuffers(1, &renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, renderWidth, renderHeight);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    program_ = glCreateProgram();
    // Turns y over, since a picture's first row is its top: corner (-1, 1) samples (0, 0) and
    // corner (1, -1) samples (1, 1).
    attach(GL_VERTEX_SHADER,
           "attribute vec2 p; varying vec2 c;"
           "void main() { gl_Position = vec4(p, 0.0, 1.0); c = vec2(p.x + 1.0, 1.0 - p.y) * 0.5; }");
    attach(GL_FRAGMENT_SHADER,
           "precision mediump float; varying vec2 c; uniform sampler2D t0; uniform sampler2D t1; uniform sampler2D t2;"
           "void main() { gl_FragColor = vec4(texture2D(t0, c).r, texture2D(t1, c).r, texture2D(t2, c).r, 1.0); }");
    glBindAttribLocation(program_, 0, "p");
    glLinkProgram(program_);
    glUseProgram(program_);
    for (int plane = 0; plane < 3; ++plane) {
      glUniform1i(glGetUniformLocation(program_, ("t" + std::to_string(plane)).c_str()), plane);
    }
    static const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenBuffers(1, &vertices_);
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    // Rows are one byte a pixel and follow each other directly; the default alignment of 4 would
    // misread planes whose line size is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glViewport(0, 0, renderWidth, renderHeight);
    ready_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  bool ready() const { return ready_; }

  void draw(const tandor::PictureData& picture) {
    for (int plane = 0; plane < 3; ++plane) {
      // The chroma planes have half the lines: 1080 for plane 0 gives 540 for planes 1 and 2.
      const int shift = plane == 0 ? 0 : 1;
      glActiveTexture(GL_TEXTURE0 + plane);
      // Storage is made once, at the first picture's size, so later pictures must have the same
      // line sizes and height.
      if (!textures_[plane]) {
        glGenTextures(1, &textures_[plane]);
        glBindTexture(GL_TEXTURE_2D, textures_[plane]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // GLES2 samples textures whose sides are not powers of two only with clamped edges and no
        // mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, picture.linesize()[plane], picture.height() >> shift, 0,
                     GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
      }
      glBindTexture(GL_TEXTURE_2D, textures_[plane]);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.linesize()[plane], picture.height() >> shift, GL_LUMINANCE,
                      GL_UNSIGNED_BYTE, picture.plane(plane));
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Waits for the GL work to end, so that its cost falls within the caller's measurement.
    glFinish();
  }

 private:
  void attach(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glAttachShader(program_, shader);
    glDeleteShader(shader);
  }

  std::unique_ptr<platform::GLContext> context_;
  GLuint renderbuffer_ = 0, framebuffer_ = 0, program_ = 0, vertices_ = 0;
  GLuint textures_[3] = {0, 0, 0};
  bool ready_ = false;
};

}  // namespace benchfigures
