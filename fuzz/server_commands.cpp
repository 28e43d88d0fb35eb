// The server's commands: any text matches one kind, with its arguments parsed.
#include "fuzz/FuzzInput.h"
#include "session/wire/ServerCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto command = tandor::ServerCommand::match(fuzzing::asText(data, size));
  (void)command;
  return 0;
}
