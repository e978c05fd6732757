#pragma once
// A grey picture held whole in memory, written as a PNG compressed on every core: its rows cut
// into runs, each filtered by the row above and deflated on its own, and the runs joined into
// one zlib stream (each but the last flushed to a byte's end), whose Adler-32 is made from the
// runs' own. The runs do not depend on the number of cores, so neither do the bytes.
#include <cstdint>
#include <span>
#include <string_view>

// `stored`: height rows of width samples of `bitDepth` (8 or 16, 16-bit ones big-endian).
// Failures of the file name `shownAs` (or `name`).
void WriteWholeGreyPng(std::string_view name, int width, int height, int bitDepth,
                       std::span<const std::uint8_t> stored, int zlibLevel,
                       std::string_view shownAs = {});
