/*
 * Closes an open graphics screen first, then shows the reason as text and waits for a key.
 */
#include "shell/refusal_screen.h"

#include "display/graphics.h"
#include "shell/console.h"

void ReportRefusal(const OperationRefused& refusal) {
  if (GraphicsScreenOpen()) CloseGraphicsScreen();
  SetTextColour(kWhite);
  ClearTextScreen();
  WriteLine(refusal.reason);
  WriteLineEnd();
  WriteText("Press any key to return to the main menu");
  // Takes an extended key whole, so its second code cannot act as a menu command.
  ReadWholeKey();
}
