#pragma once
#include <string_view>
void CreateHiddenOutput(std::string_view inputName, std::string_view patternName,
                        std::string_view outputName);
void DrawCaption();
