#pragma once
void AskScreenMode();
void StartGraphics();
int AskVideoMode256();
int AskVideoMode16();
