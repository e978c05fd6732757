#pragma once
// Screen mode and video mode selection, and the checks of the operations that need a screen.
void AskScreenMode();
void StartGraphics();
int AskVideoMode256();
int AskVideoMode16();

// Refuses the operation in screen mode NeedDrv (a driver file was missing at start).
void RequireGraphicsDriver();
// Refuses the operation when StartGraphics left no screen open (a driver file gone or broken
// since start).
void RequireOpenGraphicsScreen();
