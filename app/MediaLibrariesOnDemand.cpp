// The media libraries (decoding, demuxing, scaling, resampling) are loaded at the program's first
// call into them rather than at its start: with the sixty libraries they bring along they make a
// third of what the loader maps and relocates before main(), a good part of a second on a busy
// machine, during which a quit signal can only wait.
//
// Each function of MediaFunctions.inc is defined here as a stub of the program's own, so that the
// linker needs none of the libraries (it is told to link only what is needed). A stub jumps
// through its slot; an empty slot leads to `tandor_media_resolve`, which keeps the caller's
// argument registers, loads the libraries once, fills the slot and jumps on to the function.
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#if !defined(__x86_64__)
#error "the media function stubs are written for x86-64"
#endif

// A stub's slot holds the function's address once known; its name follows it.
#define MEDIA_FUNCTION(name)                                      \
  ".pushsection .data\n"                                          \
  ".balign 8\n"                                                   \
  ".Lslot_" #name ":\n"                                           \
  "  .quad 0\n"                                                   \
  "  .asciz \"" #name "\"\n"                                      \
  ".popsection\n"                                                 \
  ".globl " #name "\n"                                            \
  ".hidden " #name "\n"                                           \
  ".type " #name ", @function\n" #name ":\n"                      \
  "  movq .Lslot_" #name "(%rip), %r11\n"                         \
  "  testq %r11, %r11\n"                                          \
  "  jz 1f\n"                                                     \
  "  jmp *%r11\n"                                                 \
  "1:\n"                                                          \
  "  leaq .Lslot_" #name "(%rip), %r11\n"                         \
  "  jmp tandor_media_resolve\n"                                  \
  ".size " #name ", .-" #name "\n"

// Called with the slot in r11 and the caller's arguments in place (registers and stack): all
// argument registers, al included (the count of vector registers of a variadic call), are kept
// across the loading, the stack stays aligned for the call, and the jump leaves the stack as the
// caller left it.
asm(".text\n"
    ".globl tandor_media_resolve\n"
    ".hidden tandor_media_resolve\n"
    ".type tandor_media_resolve, @function\n"
    "tandor_media_resolve:\n"
    "  pushq %rbp\n"
    "  movq %rsp, %rbp\n"
    "  pushq %rdi\n"
    "  pushq %rsi\n"
    "  pushq %rdx\n"
    "  pushq %rcx\n"
    "  pushq %r8\n"
    "  pushq %r9\n"
    "  pushq %rax\n"
    "  pushq %r10\n"
    "  subq $128, %rsp\n"
    "  movdqu %xmm0, 0(%rsp)\n"
    "  movdqu %xmm1, 16(%rsp)\n"
    "  movdqu %xmm2, 32(%rsp)\n"
    "  movdqu %xmm3, 48(%rsp)\n"
    "  movdqu %xmm4, 64(%rsp)\n"
    "  movdqu %xmm5, 80(%rsp)\n"
    "  movdqu %xmm6, 96(%rsp)\n"
    "  movdqu %xmm7, 112(%rsp)\n"
    "  movq %r11, %rdi\n"
    "  call tandor_media_function\n"
    "  movq %rax, %r11\n"
    "  movdqu 0(%rsp), %xmm0\n"
    "  movdqu 16(%rsp), %xmm1\n"
    "  movdqu 32(%rsp), %xmm2\n"
    "  movdqu 48(%rsp), %xmm3\n"
    "  movdqu 64(%rsp), %xmm4\n"
    "  movdqu 80(%rsp), %xmm5\n"
    "  movdqu 96(%rsp), %xmm6\n"
    "  movdqu 112(%rsp), %xmm7\n"
    "  addq $128, %rsp\n"
    "  popq %r10\n"
    "  popq %rax\n"
    "  popq %r9\n"
    "  popq %r8\n"
    "  popq %rcx\n"
    "  popq %rdx\n"
    "  popq %rsi\n"
    "  popq %rdi\n"
    "  popq %rbp\n"
    "  jmp *%r11\n"
    ".size tandor_media_resolve, .-tandor_media_resolve\n"
#include "app/MediaFunctions.inc"
);
#undef MEDIA_FUNCTION

namespace {

// The libraries in the versions the program was built against. Each brings the ones it needs.
class MediaLibraries {
 public:
  MediaLibraries() {
    const std::array<std::string, 5> names{
        "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)};
    for (std::size_t i = 0; i < names.size(); ++i) {
      handles_[i] = dlopen(names[i].c_str(), RTLD_LAZY | RTLD_LOCAL);
      if (!handles_[i]) fail(dlerror());
    }
  }

  void* find(const char* name) const {
    for (void* handle : handles_) {
      if (void* function = dlsym(handle, name)) return function;
    }
    fail("no function " + std::string(name));
  }

 private:
  // The program cannot go on without them, as it could not start without them before.
  [[noreturn]] static void fail(const std::string& why) {
    std::fprintf(stderr, "tandor: cannot load the media libraries: %s\n", why.c_str());
    std::abort();
  }

  std::array<void*, 5> handles_{};
};

}  // namespace

extern "C" __attribute__((visibility("hidden"), used)) void* tandor_media_function(void** slot) {
  static const MediaLibraries libraries;
  void* function = libraries.find(reinterpret_cast<const char*>(slot + 1));
  __atomic_store_n(slot, function, __ATOMIC_RELEASE);
  return function;
}
