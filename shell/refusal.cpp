/*
 * Carries a reason by exception to whoever catches it, and shows it as text.
 */
#include "shell/refusal.h"

#include "display/graphics.h"
#include "shell/console.h"

void RefuseOperation(std::string reason) {
  throw OperationRefused{std::move(reason)};
}

void ReportRefusal(const OperationRefused& refusal) {
  if (GraphicsScreenOpen()) CloseGraphicsScreen();
  SetTextColour(kWhite);
  ClearTextScreen();
  WriteLine(refusal.reason);
  WriteLineEnd();
  WriteText("Press any key to return to the main menu");
  // Takes an extended key whole, so its second code cannot become a menu command.
  ReadWholeKey();
}
