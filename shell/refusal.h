#pragma once
// An operation that cannot go on with its files says why, once, and the program returns to the
// main menu after a key (ReportRefusal shows it). Files held by the operation are closed as the
// refusal unwinds.
#include <string>

struct OperationRefused {
  std::string reason;
};

[[noreturn]] void RefuseOperation(std::string reason);
