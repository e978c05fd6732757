#pragma once
// Where the main menu shows a refusal: on the text screen, until a key.
#include "shell/refusal.h"

// Shows a refusal on the text screen (graphics closed first) and waits for a key.
void ReportRefusal(const OperationRefused& refusal);
