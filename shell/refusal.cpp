/*
 * Throws the reason as an OperationRefused, which RunMainMenu catches around a command.
 */
#include "shell/refusal.h"

void RefuseOperation(std::string reason) {
  throw OperationRefused{std::move(reason)};
}
