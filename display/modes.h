#pragma once
// Screen mode and video mode selection, and the checks of the operations that need a screen.
#include "display/dialog_answers.h"

void AskScreenMode();
// Opens the graphics screen of the screen mode, in the video mode the menu asks for (or as
// `answer` gives it); DiskVid clears the text screen instead.
void StartGraphics(const VideoModeAnswer& answer = {});
int AskVideoMode256();
int AskVideoMode16();

// Refuses the operation in screen mode NeedDrv (a driver file was missing at start).
void RequireGraphicsDriver();
// Refuses the operation when StartGraphics left no screen open (a driver file gone or broken
// since start).
void RequireOpenGraphicsScreen();
