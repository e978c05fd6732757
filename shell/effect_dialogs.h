/*
 * Prompts that change the depth, repeat, algorithm and view settings in CurrentSettings.
 */
#pragma once
void AskZScale();
void AskRepeatScale();
void AskAlgorithm();
void AskViewStyle();
