/*
 * Text-screen reports on a named BMP file and on the configured colour map.
 */
#pragma once
#include <string_view>
void ReportBmpFile(std::string_view name);
void ListColorMap();
