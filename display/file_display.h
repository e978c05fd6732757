/*
 * Declares one function taking a non-owning name, whose characters must outlive the call.
 */
#pragma once
#include <string_view>
void ShowBmpFile(std::string_view name);
