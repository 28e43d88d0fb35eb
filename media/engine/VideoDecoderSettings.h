#pragma once
// How the video decoder is set up on this device: the picture size from which the models of
// the table decode at half size, and the number of decoding threads.
#include <string_view>

namespace tandor {

// The pixel count from which a picture is decoded at half size on `model` ("hw.machine").
long halfSizeLimitForModel(std::string_view model);
// The processors this process may run on (at least 1).
int getNumCores();

}  // namespace tandor
