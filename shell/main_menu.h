#pragma once
void RunMainMenu();
char SelectFileKind();  // 'I', 'P', 'O' or 'C'
void ShowOutputNotCreated();
