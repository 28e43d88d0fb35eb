// The threads that call into the display's library besides the main thread.
#include <SDL2/SDL_error.h>
#include <SDL2/SDL_thread.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/DisplayThreads.h"

namespace {

int freedValues = 0;

// A thread of ours that ends leaves nothing of what the display's library kept for it (its error
// text, values it stored for the thread): the library frees that only for threads it started.
TEST(DisplayThreadsTest, WhatTheLibraryKeptForAThreadIsFreedAsTheThreadEnds) {
  const SDL_TLSID id = SDL_TLSCreate();
  ASSERT_NE(id, 0u);
  platform::displayThreads::started();
  const void* keptAfterTheEnd = &freedValues;
  std::thread([&] {
    SDL_SetError("an error on this thread");
    SDL_TLSSet(id, &freedValues, [](void*) { ++freedValues; });
    platform::displayThreads::ended();
    keptAfterTheEnd = SDL_TLSGet(id);
  }).join();
  EXPECT_EQ(freedValues, 1);
  EXPECT_EQ(keptAfterTheEnd, nullptr);
}

}  // namespace
