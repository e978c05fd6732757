#pragma once
// Reads a symmetric stereogram back against the scene it was made from, as a viewer's eyes
// would: the pair of pixels a point is seen through, centred on the point, must have one colour,
// and no pair of one colour may stand where the scene asks for no such separation. It knows the
// viewing geometry and nothing of how a maker links its pixels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The viewing geometry in pixels: the far plane's separation (half the eye separation), and mu,
// the share of the way from the far plane to the eyes at which the near plane lies.
struct StereoView {
  double farSeparation = 120.0;
  double depthOfField = 1.0 / 3.0;
};

inline constexpr int kSceneNear = 65535;  // scene depths run from 0 (far) to this (near)

// The separation of a point at `depth`, on a grid of `oversample` positions a pixel: with z the
// depth over kSceneNear and E the eye separation, the eyes' lines through the point meet the
// picture E (1 - mu z) / (2 - mu z) apart.
int ViewSeparation(const StereoView& view, int depth, int oversample = 1);

// A picture of width x height, row after row from the top.
template <typename T>
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<T> pixels;
  T& at(int x, int y) { return pixels.at(static_cast<std::size_t>(y) * width + x); }
  const T& at(int x, int y) const { return pixels.at(static_cast<std::size_t>(y) * width + x); }
};

struct StereoFigures {
  // Pixels whose pair at the expected separation lies inside the picture, and of them those
  // whose pair has one colour: all of them, those away from depth edges, and those of these that
  // stand in front of the far plane.
  long long pairs = 0;
  long long matched = 0;
  long long awayPairs = 0;
  long long awayMatched = 0;
  long long raisedPairs = 0;
  long long raisedMatched = 0;
  // Pixels that something in front hides from one eye (some pixel t away reaches the sight line
  // z + 2 (2 - mu z) t / (mu E) before it leaves the near plane), and of them those whose pair
  // matches all the same: a picture that ignores what the eyes cannot see matches them all.
  long long hiddenPairs = 0;
  long long hiddenMatched = 0;
  // Of the pixels away from edges, how many match with their pair's centre moved sideways by
  // -3 .. 3 pixels (the centred pair, either centring, at 3): in a picture drawn shifted, the
  // most match off centre.
  std::array<long long, 7> byOffset{};
  int Shift() const {
    return static_cast<int>(std::max_element(byOffset.begin(), byOffset.end()) - byOffset.begin()) -
           3;
  }
  // Pairs of one colour, at a separation within the scene's range, that no pixel near their
  // centre asks for. Most follow from the pairs the scene asks for: where a slope asks for
  // separations that a flat stretch beside it does not, tying their pixels together ties pixels
  // of the flat stretch a little closer than its own separation. Stray links are those that
  // nothing asked for implies: no pixel's pair, centred either way, and no chain of such pairs
  // joins their two ends. The first few as "row y: x and x + d".
  long long falseLinks = 0;
  long long strayLinks = 0;
  std::vector<std::string> firstStrayLinks;

  double AwayShare() const { return awayPairs ? double(awayMatched) / double(awayPairs) : 1.0; }
  double RaisedShare() const {
    return raisedPairs ? double(raisedMatched) / double(raisedPairs) : 1.0;
  }
  std::string Summary() const;
};

// A pixel is away from depth edges when it lies farther than (far - near separation) + 2 pixels
// from any two neighbours of its row whose separations differ by more than 1: nearer, one eye
// may see past an edge what the other cannot.
StereoFigures DecodeStereogram(const StereoView& view, const Raster<std::uint16_t>& depth,
                               const Raster<std::uint32_t>& picture);

// The separation, on a grid of `oversample` positions a pixel, of a row made from one depth: such
// a row repeats with the period S / gcd(S, oversample) in pixels. Finds the row's shortest
// period and the one separation in fewest .. most that gives it; none when the row does not
// repeat within its width or no separation in range fits.
std::optional<int> RepeatSeparation(std::span<const std::uint32_t> row, int oversample, int fewest,
                                    int most);
