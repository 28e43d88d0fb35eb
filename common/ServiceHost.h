#pragma once
// The host (and optional port) of the product's web service, set once from the program's
// --service option and read by everything that asks the service.
#include <string>

namespace tandor {

std::string serviceHost();
void setServiceHost(const std::string& hostAndPort);

}  // namespace tandor
