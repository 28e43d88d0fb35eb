#pragma once
// The find bar's position rules: Forward steps towards match 0, Back towards the last match,
// and which of the two buttons can still be pressed. -1 means no search has counted yet.
namespace tandor {

int searchIndexForward(int index);
int searchIndexBackward(int index, int count);

struct SearchButtons {
  bool forward = true;
  bool back = true;
};
SearchButtons searchButtonsFor(int index, int count);

}  // namespace tandor
