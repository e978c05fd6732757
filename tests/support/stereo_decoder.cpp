/*
 * Checks a stereogram against the depth map it should show. DecodeStereogram turns each row of
 * depths into the pixel separations they call for, and DecodeRow tests whether the picture has
 * equal pixels at those distances, adding to one StereoFigures shared by the rows. It then
 * searches the row for equal pixels no depth asked for. RepeatSeparation works without a depth map
 * and recovers a separation from the period of a repeating row.
 */
#include "tests/support/stereo_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <sstream>

// Greater depth values are nearer and give smaller separations. With a depth of field of 1/3 and a
// far separation of 100, depth 0 gives 200 * 1 / 2 = 100 and kSceneNear gives 200 * (2/3) / (5/3)
// = 80, each times `oversample` before rounding.
int ViewSeparation(const StereoView& view, int depth, int oversample) {
  const double z = static_cast<double>(depth) / kSceneNear;
  const double mu = view.depthOfField;
  const double eyes = 2.0 * view.farSeparation;
  return static_cast<int>(std::lround(oversample * eyes * (1.0 - mu * z) / (2.0 - mu * z)));
}

std::string StereoFigures::Summary() const {
  std::ostringstream text;
  text.precision(3);
  text << std::fixed << "away from edges " << 100.0 * AwayShare() << " % of " << awayPairs
       << ", raised " << 100.0 * RaisedShare() << " % of " << raisedPairs << ", all "
       << (pairs ? 100.0 * double(matched) / double(pairs) : 100.0) << " % of " << pairs
       << ", hidden " << hiddenMatched << " of " << hiddenPairs << " matched, shift " << Shift()
       << ", false links " << falseLinks << " (stray " << strayLinks << ")";
  return text.str();
}

namespace {

// For each pixel of a row, how far the nearest depth edge is (a large number where none is).
std::vector<int> EdgeDistances(const std::vector<int>& separation) {
  const int width = static_cast<int>(separation.size());
  // Half the maximum leaves room for the + 1 in the passes below without overflow.
  const int none = std::numeric_limits<int>::max() / 2;
  std::vector<int> distance(separation.size(), none);
  for (int x = 0; x + 1 < width; ++x) {
    // A step of 1 is taken as a slope, not an edge. At a larger step the pixels on both sides get
    // distance 0.
    if (std::abs(separation[x + 1] - separation[x]) > 1) distance[x] = distance[x + 1] = 0;
  }
  // One pass carries distances rightwards and the next leftwards, so each pixel ends with the
  // nearer edge: separations 10 10 10 14 14 give 2 1 0 0 1.
  for (int x = 1; x < width; ++x) distance[x] = std::min(distance[x], distance[x - 1] + 1);
  for (int x = width - 2; x >= 0; --x) distance[x] = std::min(distance[x], distance[x + 1] + 1);
  return distance;
}

// Whether the pair of separation s whose left pixel is `left` lies in the row and matches.
bool PairMatches(const std::uint32_t* row, int width, int left, int s) {
  return left >= 0 && left + s < width && row[left] == row[left + s];
}

// Whether some pixel within 2 of the centre of (left, left + d) asks for a separation within 1
// of d: the centre is left + d / 2, so 2 p lies within 4 of 2 left + d.
bool Asked(const std::vector<int>& separation, int left, int d) {
  const int width = static_cast<int>(separation.size());
  const int twice = 2 * left + d;
  // Doubled coordinates keep the half-pixel centre of an odd d exact: left 10 and d 5 give 25, so
  // p runs from 11 to 14. Division rounds towards zero for negative values, which is why the lower
  // bound is tested again inside.
  for (int p = (twice - 4 + 1) / 2; 2 * p <= twice + 4; ++p) {
    if (p >= 0 && p < width && 2 * p >= twice - 4 && std::abs(separation[p] - d) <= 1) {
      return true;
    }
  }
  return false;
}

// The pixels of a row that the pairs its pixels ask for tie together, directly or in chains.
class Joined {
 public:
  // Builds a union-find over the row, in which pixels with the same root are tied. An odd
  // separation has two possible centrings and both are joined: x = 10 with s = 5 ties 8 to 13 and
  // 7 to 12.
  explicit Joined(const std::vector<int>& separation) : root_(separation.size()) {
    const int width = static_cast<int>(separation.size());
    std::iota(root_.begin(), root_.end(), 0);
    for (int x = 0; x < width; ++x) {
      const int s = separation[x];
      for (const int left : {x - s / 2, x - (s + 1) / 2}) {
        if (left >= 0 && left + s < width) root_[Root(left)] = Root(left + s);
      }
    }
  }
  bool Together(int a, int b) const { return Root(a) == Root(b); }

 private:
  int Root(int x) const {
    while (root_[x] != x) x = root_[x];
    return x;
  }
  std::vector<int> root_;
};

// Whether something in front hides the point at x from either eye.
bool HiddenFromAnEye(const StereoView& view, const std::vector<std::uint16_t>& depth, int x) {
  const int width = static_cast<int>(depth.size());
  const double mu = view.depthOfField;
  const double eyes = 2.0 * view.farSeparation;
  const double z = depth[x] / double(kSceneNear);
  for (int t = 1; x - t >= 0 && x + t < width; ++t) {
    // Height of the line of sight t pixels to the side, as a share of kSceneNear. With mu 1/3,
    // eyes 200 and z 0 it rises 0.06 a pixel, so something 10 pixels away hides the point from a
    // height of 0.6 on. The search ends once the line reaches 1, the near plane.
    const double line = z + 2.0 * (2.0 - mu * z) * t / (mu * eyes);
    if (line >= 1.0) return false;
    if (depth[x - t] / double(kSceneNear) >= line || depth[x + t] / double(kSceneNear) >= line) {
      return true;
    }
  }
  return false;
}

// Judges the row in two passes: first the pairs the depths ask for, then equal pixels at unasked
// distances from `fewest` to `most`.
void DecodeRow(const StereoView& view, const std::vector<int>& separation, const std::uint32_t* row,
               int margin, const std::vector<std::uint16_t>& depth, int fewest, int most, int y,
               StereoFigures& figures) {
  const int width = static_cast<int>(separation.size());
  const std::vector<int> edge = EdgeDistances(separation);
  for (int x = 0; x < width; ++x) {
    const int s = separation[x];
    const int floorLeft = x - s / 2;
    const int ceilLeft = x - (s + 1) / 2;
    // Pairs reaching outside the row are not counted. For an odd s, ceilLeft is one less than
    // floorLeft and may be -1, which PairMatches rejects.
    if (floorLeft < 0 || floorLeft + s >= width) continue;
    const bool match =
        PairMatches(row, width, floorLeft, s) || PairMatches(row, width, ceilLeft, s);
    const bool away = edge[x] > margin;
    ++figures.pairs;
    figures.matched += match;
    // Counted before the edge test, as hidden points tend to lie beside edges.
    if (HiddenFromAnEye(view, depth, x)) {
      ++figures.hiddenPairs;
      figures.hiddenMatched += match;
    }
    if (!away) continue;
    ++figures.awayPairs;
    figures.awayMatched += match;
    if (depth[x] > 0) {
      ++figures.raisedPairs;
      figures.raisedMatched += match;
    }
    figures.byOffset[3] += match;
    // Slot 3 is no shift, and slots 0 to 6 stand for -3 to 3. Shifts to the right start from
    // floorLeft and those to the left from ceilLeft, so an odd separation's two centrings both
    // belong to slot 3.
    for (int offset = 1; offset <= 3; ++offset) {
      figures.byOffset[3 + offset] += PairMatches(row, width, floorLeft + offset, s);
      figures.byOffset[3 - offset] += PairMatches(row, width, ceilLeft - offset, s);
    }
  }
  const Joined joined(separation);
  for (int left = 0; left < width; ++left) {
    for (int d = fewest; d <= most && left + d < width; ++d) {
      if (row[left] != row[left + d] || Asked(separation, left, d)) continue;
      ++figures.falseLinks;
      // Equality that follows from a chain of asked pairs is unavoidable: if 0 ties to 5 and 5 to
      // 10, then 0 and 10 match too. Such links are false but not stray.
      if (joined.Together(left, left + d)) continue;
      ++figures.strayLinks;
      if (figures.firstStrayLinks.size() < 5) {
        figures.firstStrayLinks.push_back("row " + std::to_string(y) + ": " + std::to_string(left) +
                                          " and " + std::to_string(left) + " + " +
                                          std::to_string(d));
      }
    }
  }
}

}  // namespace

StereoFigures DecodeStereogram(const StereoView& view, const Raster<std::uint16_t>& depth,
                               const Raster<std::uint32_t>& picture) {
  StereoFigures figures;
  const int width = picture.width;
  // The widest change in separation across the depth range, plus 2: 100 and 80 give a margin of 22
  // pixels around an edge.
  const int margin = ViewSeparation(view, 0) - ViewSeparation(view, kSceneNear) + 2;
  int fewest = std::numeric_limits<int>::max();
  int most = 0;
  // The range comes from the whole map, so a row is also searched for separations that occur only
  // in other rows.
  for (const std::uint16_t z : depth.pixels) {
    const int s = ViewSeparation(view, z);
    fewest = std::min(fewest, s);
    most = std::max(most, s);
  }
  std::vector<int> separation(static_cast<std::size_t>(width));
  std::vector<std::uint16_t> rowDepth(static_cast<std::size_t>(width));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < width; ++x) {
      rowDepth[x] = depth.at(x, y);
      separation[x] = ViewSeparation(view, rowDepth[x]);
    }
    DecodeRow(view, separation, &picture.pixels.at(static_cast<std::size_t>(y) * width), margin,
              rowDepth, fewest, most, y, figures);
  }
  return figures;
}

std::optional<int> RepeatSeparation(std::span<const std::uint32_t> row, int oversample, int fewest,
                                    int most) {
  const std::size_t width = row.size();
  std::size_t period = 1;
  for (; period < width; ++period) {
    // Comparing the row with itself shifted by `period` finds the smallest repeat, as periods are
    // tried in rising order.
    if (std::equal(row.begin() + static_cast<std::ptrdiff_t>(period), row.end(), row.begin())) {
      break;
    }
  }
  if (period >= width) return std::nullopt;
  std::optional<int> found;
  for (int s = fewest; s <= most; ++s) {
    // A separation s in oversampled units shows in whole pixels as a period of s / gcd(s,
    // oversample). With oversample 4 and period 45, the range 80 to 100 leaves just 90, whereas 40
    // to 100 also admits 45, and an ambiguous result returns nothing.
    if (static_cast<std::size_t>(s / std::gcd(s, oversample)) != period) continue;
    if (found) return std::nullopt;
    found = s;
  }
  return found;
}
