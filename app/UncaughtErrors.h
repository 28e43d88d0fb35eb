#pragma once
// An error that nothing in the program caught (on any thread) ends it after one line on
// standard error naming the error, instead of a silent abort.
namespace tandor {

void reportUncaughtErrors();

}  // namespace tandor
