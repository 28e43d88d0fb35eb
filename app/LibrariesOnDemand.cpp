// Libraries that nothing needs at the start are loaded at the program's first call into them:
// the media libraries (decoding, demuxing, scaling, resampling), the PDF reader, the window's
// library (loaded when the window opens), the archive reader, printing, the transfer server's
// announcement, the public suffix list and the HTTP client (loaded by its first request, with the
// TLS, name and authentication libraries behind it). With the hundred and forty libraries they
// bring along they made most of what the loader maps and relocates before main(), a good part of
// a second on a busy machine, during which a quit signal can only wait; loaded later, they load
// while the quit is answered.
//
// Each function of OnDemandFunctions.inc is defined here as a stub of the program's own, so that
// the linker needs none of the libraries (it is told to link only what is needed). A stub jumps
// through its slot; an empty slot leads to `tandor_on_demand_resolve`, which keeps the caller's
// argument registers, loads the function's library once, fills the slot and jumps on to it.
#include <dlfcn.h>

#include <SDL2/SDL_version.h>
#include <archive.h>
#include <cups/cups.h>
#include <curl/curlver.h>
#include <libpsl.h>
#include <poppler-features.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

#if !defined(__x86_64__)
#error "the stubs of the libraries loaded on first use are written for x86-64"
#endif
// The names the libraries are loaded by, known for these versions of their headers.
static_assert(POPPLER_MAJOR_VERSION == 22, "the PDF reader's library name is known for version 22");
static_assert(SDL_MAJOR_VERSION == 2, "the window library's name is known for version 2");
static_assert(ARCHIVE_VERSION_NUMBER >= 3000000 && ARCHIVE_VERSION_NUMBER < 4000000,
              "the archive library's name is known for version 3");
static_assert(CUPS_VERSION_MAJOR == 2, "the printing library's name is known for version 2");
static_assert(LIBCURL_VERSION_MAJOR == 7 || LIBCURL_VERSION_MAJOR == 8, "the HTTP library's name is known for 7 and 8");
static_assert(PSL_VERSION_MAJOR == 0, "the public suffix library's name is known for version 0");

namespace {
enum Library : unsigned char { kMedia, kPdf, kWindow, kArchive, kPrinting, kHttp, kSuffixes, kAdvertising, kLibraries };
}  // namespace
// The libraries as the stubs name them.
#define LIBRARY_media 0
#define LIBRARY_pdf 1
#define LIBRARY_window 2
#define LIBRARY_archive 3
#define LIBRARY_printing 4
#define LIBRARY_http 5
#define LIBRARY_suffixes 6
#define LIBRARY_advertising 7
static_assert(LIBRARY_media == kMedia && LIBRARY_pdf == kPdf && LIBRARY_window == kWindow &&
              LIBRARY_archive == kArchive && LIBRARY_printing == kPrinting && LIBRARY_http == kHttp &&
              LIBRARY_suffixes == kSuffixes && LIBRARY_advertising == kAdvertising);

#define STRINGIFY(x) #x
#define TO_TEXT(x) STRINGIFY(x)
// A stub's slot holds the function's address once known; its library and its name follow it.
#define ON_DEMAND(library, name) \
  ".pushsection .data\n"                                          \
  ".balign 8\n"                                                   \
  ".Lslot_" #name ":\n"                                           \
  "  .quad 0\n"                                                   \
  "  .byte " TO_TEXT(LIBRARY_##library) "\n"                      \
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
  "  jmp tandor_on_demand_resolve\n"                              \
  ".size " #name ", .-" #name "\n"

// Called with the slot in r11 and the caller's arguments in place (registers and stack): all
// argument registers, al included (the count of vector registers of a variadic call), are kept
// across the loading, the stack stays aligned for the call, and the jump leaves the stack as the
// caller left it.
asm(".text\n"
    ".globl tandor_on_demand_resolve\n"
    ".hidden tandor_on_demand_resolve\n"
    ".type tandor_on_demand_resolve, @function\n"
    "tandor_on_demand_resolve:\n"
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
    "  call tandor_on_demand_function\n"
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
    ".size tandor_on_demand_resolve, .-tandor_on_demand_resolve\n"
#include "app/OnDemandFunctions.inc"
);
#undef ON_DEMAND

namespace {

// The library files of each library, each bringing the ones it needs, in the versions the
// program was built against.
std::vector<std::string> filesOf(Library library) {
  switch (library) {
    case kMedia:
      return {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
              "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
              "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
              "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
              "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)};
    case kPdf: return {"libpoppler-glib.so.8"};
    case kWindow: return {"libSDL2-2.0.so.0"};
    case kArchive: return {"libarchive.so.13"};
    case kPrinting: return {"libcups.so.2"};
    case kHttp: return {"libcurl.so.4"};
    case kSuffixes: return {"libpsl.so.5"};
    case kAdvertising: return {"libavahi-common.so.3", "libavahi-client.so.3"};
    case kLibraries: break;
  }
  return {};
}

// The program cannot go on without them, as it could not start without them before.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "tandor: cannot load a library: %s\n", why.c_str());
  std::abort();
}

class LoadedLibrary {
 public:
  void* find(Library library, const char* name) {
    std::call_once(loaded_, [&] {
      for (const auto& file : filesOf(library)) {
        void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) fail(dlerror());
        handles_.push_back(handle);
      }
    });
    for (void* handle : handles_) {
      if (void* function = dlsym(handle, name)) return function;
    }
    fail("no function " + std::string(name));
  }

 private:
  std::once_flag loaded_;
  std::vector<void*> handles_;
};

}  // namespace

extern "C" __attribute__((visibility("hidden"), used)) void* tandor_on_demand_function(void** slot) {
  // Never destroyed: a thread may make its first call into a library while the program exits,
  // after static destructors would have freed the table's handles.
  static auto* const libraries = new LoadedLibrary[kLibraries];
  const auto* stub = reinterpret_cast<const unsigned char*>(slot + 1);
  const auto library = static_cast<Library>(stub[0]);
  if (library >= kLibraries) fail("unknown library");
  void* function = libraries[library].find(library, reinterpret_cast<const char*>(stub + 1));
  __atomic_store_n(slot, function, __ATOMIC_RELEASE);
  return function;
}
