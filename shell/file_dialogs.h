/*
 * Prompts that store file names in CurrentSettings, plus a listing by mask.
 */
#pragma once
#include <string_view>
void ListFiles(std::string_view mask);
void AskInputName();
void AskPatternName();
void AskOutputName();
void AskColorMapName();
