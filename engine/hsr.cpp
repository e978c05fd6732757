#include "engine/hsr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VORLAX_HSR_AVX2 1  // wide passes where the processor has AVX2
#endif

namespace {

// Grid positions and separations stay far from the limits of int.
constexpr std::int64_t kMaxGrid = std::int64_t{1} << 28;

void CheckGeometry(const HsrGeometry& geometry) {
  if (geometry.width < 1) throw std::invalid_argument("hidden-surface rows: width below 1");
  if (geometry.oversample < 1 || geometry.oversample > kHsrMaxOversample) {
    throw std::invalid_argument("hidden-surface rows: oversample outside 1 .. 8");
  }
  if (std::int64_t{geometry.width} * geometry.oversample > kMaxGrid) {
    throw std::invalid_argument("hidden-surface rows: row too wide");
  }
  if (!(geometry.farSeparation > 0.0) ||
      2.0 * geometry.farSeparation * geometry.oversample > static_cast<double>(kMaxGrid)) {
    throw std::invalid_argument("hidden-surface rows: far separation out of range");
  }
  if (!(geometry.depthOfField >= 0.0 && geometry.depthOfField <= 1.0)) {
    throw std::invalid_argument("hidden-surface rows: depth of field outside 0 .. 1");
  }
}

void CheckSize(std::size_t size, std::size_t expected, const char* what) {
  if (size != expected) throw std::invalid_argument(what);
}

}  // namespace

#ifdef VORLAX_HSR_AVX2
namespace {

// The right horizons (and unlinked positions) eight at a time from x0 = x - 7: with lane k
// holding depth[x0 + k + 1] less (k + 1) slowest, the most from lane k rightwards is what lies
// right of x0 + k, less k slowest. Position x + 1 must lie in the row. Returns the first position
// left to do, and `above` for it.
__attribute__((target("avx2"))) int HorizonsWide(const std::uint16_t* depth, std::int32_t* horizon,
                                                 std::int32_t* same, int x, std::int32_t slowest,
                                                 std::int32_t& above) {
  const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i rise = _mm256_mullo_epi32(ramp, _mm256_set1_epi32(slowest));
  const __m256i fall = _mm256_add_epi32(rise, _mm256_set1_epi32(slowest));  // (k + 1) slowest
  const __m256i by1 = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7);
  const __m256i by2 = _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 7, 7);
  const __m256i by4 = _mm256_setr_epi32(4, 5, 6, 7, 7, 7, 7, 7);
  std::int32_t carry = above;
  for (; x >= 7; x -= 8) {
    const int x0 = x - 7;
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + x0 + 1));
    __m256i most = _mm256_sub_epi32(_mm256_cvtepu16_epi32(raw), fall);
    most = _mm256_max_epi32(most, _mm256_permutevar8x32_epi32(most, by1));
    most = _mm256_max_epi32(most, _mm256_permutevar8x32_epi32(most, by2));
    most = _mm256_max_epi32(most, _mm256_permutevar8x32_epi32(most, by4));
    const std::int32_t own =
        std::max<std::int32_t>(depth[x0], _mm_cvtsi128_si32(_mm256_castsi256_si128(most))) -
        slowest;
    const __m256i entering = _mm256_set1_epi32(carry - 7 * slowest);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(horizon + x0),
                        _mm256_add_epi32(_mm256_max_epi32(most, entering), rise));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(same + x0),
                        _mm256_add_epi32(ramp, _mm256_set1_epi32(x0)));
    carry = std::max(own, carry - 8 * slowest);
  }
  above = carry;
  return x;
}

// Colours from x down to `stop`, eight positions at a time: where all eight take their colours
// from one separation to their right, as on a flat stretch, a copy of colours already laid; else
// one at a time. The pattern's colour at y is own[y + offset]. Returns the first position left.
__attribute__((target("avx2"))) int PixelsWide(const std::int32_t* same, std::uint32_t* colours,
                                               const std::uint32_t* own, int offset, int x,
                                               int stop) {
  const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (; x - 7 >= stop; x -= 8) {
    const int x0 = x - 7;
    const __m256i partner = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(same + x0));
    const __m256i self = _mm256_add_epi32(ramp, _mm256_set1_epi32(x0));
    const int shift = same[x] - x;
    if (shift > 7 && _mm256_movemask_epi8(_mm256_cmpeq_epi32(
                         partner, _mm256_add_epi32(self, _mm256_set1_epi32(shift)))) == -1) {
      _mm256_storeu_si256(
          reinterpret_cast<__m256i*>(colours + x0),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + x0 + shift)));
      continue;
    }
    for (int y = x; y >= x0; --y) {
      const int from = same[y];
      colours[y] = from == y ? own[y + offset] : colours[from];
    }
  }
  return x;
}

// Asked before any constructor that could need it has run: hence the explicit start.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

// 0xRRGGBB colours to R G B bytes four at a time, each store reaching four bytes past its
// pixels (the next store covers them): so it stops short of the row's last pixels. Returns the
// first pixel left to do.
__attribute__((target("avx2"))) int PackRgb(const std::uint32_t* colours, int width,
                                            std::uint8_t* rgb) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  int x = 0;
  for (; x + 6 <= width; x += 4, rgb += 12) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb), _mm_shuffle_epi8(four, order));
  }
  return x;
}

}  // namespace
#endif

int HsrSeparation(const HsrGeometry& geometry, int depth) {
  const double z = static_cast<double>(depth) / kHsrNear;
  const double mu = geometry.depthOfField;
  const double eyes = 2.0 * geometry.farSeparation;
  return static_cast<int>(
      std::lround(geometry.oversample * eyes * (1.0 - mu * z) / (2.0 - mu * z)));
}

HsrRowMaker::HsrRowMaker(const HsrGeometry& geometry) : geometry_(geometry) {
  CheckGeometry(geometry);
  grid_ = geometry.width * geometry.oversample;
  const double eyesOnGrid = 2.0 * geometry.farSeparation * geometry.oversample;
  // Beyond a rise of the whole depth range in one position nothing can hide anything: so it is
  // with no depth of field at all, every point on the far plane.
  slowest_ = kHsrNear + 1;
  if (geometry.depthOfField > 0.0) {
    // A sight line from depth z rises 2 (2 - mu z) / (mu E) per grid position (in z units), the
    // slowest from the near plane.
    stepScale_ = 2.0 / (geometry.depthOfField * eyesOnGrid);
    slowest_ = static_cast<std::int32_t>(std::min<double>(
        kHsrNear + 1, (2.0 * kHsrNear - geometry.depthOfField * kHsrNear) * stepScale_));
  }
  separation_.resize(kHsrNear + 1);
  for (int depth = 0; depth <= kHsrNear; ++depth) {
    const int s = HsrSeparation(geometry, depth);
    separation_[static_cast<std::size_t>(depth)] = s;
    widestHalf_ = std::max(widestHalf_, s / 2);
    widestRest_ = std::max(widestRest_, s - s / 2);
  }
  const auto size = static_cast<std::size_t>(grid_);
  if (geometry.oversample > 1) gridDepth_.resize(size);
  leftHorizon_.resize(size);
  rightHorizon_.resize(size);
  same_.resize(size);
  colours_.resize(size);
}

void HsrRowMaker::MakeIndexed(std::span<const std::uint16_t> depth,
                              std::span<const std::uint32_t> pattern, std::span<std::uint8_t> out) {
  CheckSize(out.size(), static_cast<std::size_t>(geometry_.width),
            "hidden-surface rows: output not one byte a pixel");
  MakeColours(depth, pattern);
  const int n = geometry_.oversample;
  const std::uint32_t* colours = colours_.data() + n / 2;
  if (n == 1) {  // a loop the compiler can widen
    for (std::size_t x = 0; x < out.size(); ++x) out[x] = static_cast<std::uint8_t>(colours[x]);
    return;
  }
  for (std::size_t x = 0; x < out.size(); ++x) {
    out[x] = static_cast<std::uint8_t>(colours[x * static_cast<std::size_t>(n)]);
  }
}

void HsrRowMaker::MakeRgb(std::span<const std::uint16_t> depth,
                          std::span<const std::uint32_t> pattern, std::span<std::uint8_t> out) {
  CheckSize(out.size(), static_cast<std::size_t>(geometry_.width) * 3,
            "hidden-surface rows: output not three bytes a pixel");
  MakeColours(depth, pattern);
  const int n = geometry_.oversample;
  const std::uint32_t* colours = colours_.data();
  std::uint8_t* rgb = out.data();
  if (n == 1) {
    int x = 0;
#ifdef VORLAX_HSR_AVX2
    if (kHasAvx2) x = PackRgb(colours, geometry_.width, rgb);
    rgb += 3 * x;
#endif
    for (; x < geometry_.width; ++x, rgb += 3) {
      const std::uint32_t colour = colours[x];
      rgb[0] = static_cast<std::uint8_t>(colour >> 16);
      rgb[1] = static_cast<std::uint8_t>(colour >> 8);
      rgb[2] = static_cast<std::uint8_t>(colour);
    }
    return;
  }
  for (int x = 0; x < geometry_.width; ++x, rgb += 3, colours += n) {
    std::uint32_t red = 0, green = 0, blue = 0;
    for (int k = 0; k < n; ++k) {
      red += (colours[k] >> 16) & 0xFF;
      green += (colours[k] >> 8) & 0xFF;
      blue += colours[k] & 0xFF;
    }
    const std::uint32_t half = static_cast<std::uint32_t>(n) / 2;
    rgb[0] = static_cast<std::uint8_t>((red + half) / static_cast<std::uint32_t>(n));
    rgb[1] = static_cast<std::uint8_t>((green + half) / static_cast<std::uint32_t>(n));
    rgb[2] = static_cast<std::uint8_t>((blue + half) / static_cast<std::uint32_t>(n));
  }
}

void HsrRowMaker::MakeColours(std::span<const std::uint16_t> depth,
                              std::span<const std::uint32_t> pattern) {
  CheckSize(depth.size(), static_cast<std::size_t>(geometry_.width),
            "hidden-surface rows: depth not one sample a pixel");
  if (pattern.empty()) throw std::invalid_argument("hidden-surface rows: empty pattern");
  SpreadDepth(depth);
  FindRightHorizons();
  Link();
  if (geometry_.oversample == 1) {
    LayPixels(pattern);
  } else {
    LayColours(pattern);
  }
}

// Pixel x's centre is grid position x N + N / 2; between centres the depth runs straight, and
// beyond the outer centres it stays as there.
template <int N>
void SpreadOn(std::span<const std::uint16_t> depth, std::uint16_t* grid, std::uint16_t* end) {
  constexpr int kHalf = N / 2;
  std::fill(grid, grid + kHalf, depth.front());
  grid += kHalf;
  for (std::size_t x = 0; x + 1 < depth.size(); ++x) {
    const int from = depth[x];
    const int to = depth[x + 1];
    for (int f = 0; f < N; ++f) {
      *grid++ = static_cast<std::uint16_t>((from * (N - f) + to * f + kHalf) / N);
    }
  }
  std::fill(grid, end, depth.back());
}

void HsrRowMaker::SpreadDepth(std::span<const std::uint16_t> depth) {
  if (geometry_.oversample == 1) {
    depth_ = depth.data();
    return;
  }
  std::uint16_t* grid = gridDepth_.data();
  std::uint16_t* end = grid + grid_;
  depth_ = grid;
  switch (geometry_.oversample) {
    case 2:
      SpreadOn<2>(depth, grid, end);
      break;
    case 3:
      SpreadOn<3>(depth, grid, end);
      break;
    case 4:
      SpreadOn<4>(depth, grid, end);
      break;
    case 5:
      SpreadOn<5>(depth, grid, end);
      break;
    case 6:
      SpreadOn<6>(depth, grid, end);
      break;
    case 7:
      SpreadOn<7>(depth, grid, end);
      break;
    default:
      SpreadOn<8>(depth, grid, end);
      break;
  }
}

namespace {

// A point at depth z is hidden when some position t away stands at or above z + t step (its
// sight line there), and step is never below slowest_: so where every position to one side
// stands below z + t slowest_, none there hides it. The most any of them stands above that line
// follows for every position from one pass along the row from that side's far end: each position
// takes `above`, then above = max(above, depth) - slowest. Blocks of kHorizonBlock positions
// (`stride` apart) split each block's own part from what enters it, so that the chain through
// `above` takes one step a block, not one a position.
constexpr int kHorizonBlock = 8;

std::int32_t HorizonBlock(const std::uint16_t* depth, std::int32_t* horizon, int stride,
                          std::int32_t slowest, std::int32_t above) {
  std::array<std::int32_t, kHorizonBlock + 1> own{};
  own[0] = -(1 << 30);  // below anything `above` can be
  for (int k = 0; k < kHorizonBlock; ++k) {
    own[k + 1] = std::max<std::int32_t>(own[k], depth[k * stride]) - slowest;
  }
  for (int k = 0; k < kHorizonBlock; ++k) {
    horizon[k * stride] = std::max(own[k], above - k * slowest);
  }
  return std::max(own[kHorizonBlock], above - kHorizonBlock * slowest);
}

}  // namespace

// The positions to the right, right to left (the left side's come in the pass that links). The
// same pass leaves every position unlinked, taking its colour from itself.
void HsrRowMaker::FindRightHorizons() {
  const std::uint16_t* depth = depth_;
  std::int32_t* horizon = rightHorizon_.data();
  std::int32_t* same = same_.data();
  const std::int32_t slowest = slowest_;
  std::int32_t above = -1;  // nothing stands right of the last position
  int x = grid_ - 1;
#ifdef VORLAX_HSR_AVX2
  if (kHasAvx2) {
    horizon[x] = above;
    same[x] = x;
    above = std::max<std::int32_t>(above, depth[x]) - slowest;
    x = HorizonsWide(depth, horizon, same, x - 1, slowest, above);
  }
#endif
  for (; x >= kHorizonBlock - 1; x -= kHorizonBlock) {
    above = HorizonBlock(depth + x, horizon + x, -1, slowest, above);
    for (int k = 0; k < kHorizonBlock; ++k) same[x - k] = x - k;
  }
  for (; x >= 0; --x) {
    horizon[x] = above;
    same[x] = x;
    above = std::max<std::int32_t>(above, depth[x]) - slowest;
  }
}

namespace {

// Whether the position that hid the last hidden point, `obstacle`, hides the point at `position`
// too, as it most often does: the test the link loop makes before any search.
bool ObstacleHides(const std::uint16_t* depth, int last, int position, double step, int obstacle) {
  const int known = std::abs(obstacle - position);
  if (obstacle < 0 || known < 1 || known > std::min(position, last - position)) return false;
  const double line = depth[position] + known * step;
  return line < kHsrNear && depth[obstacle] >= line;
}

}  // namespace

// Whether something in front hides the point at `position` from either eye: the sight lines
// rise by `step` a position until they reach the near plane. Where nothing beyond the positions
// looked at stands high enough (the horizons), the search stops; `obstacle` takes what hid it.
bool HsrRowMaker::Hidden(int position, double step, int& obstacle) const {
  const std::uint16_t* depth = depth_;
  const std::int32_t* leftHorizon = leftHorizon_.data();
  const std::int32_t* rightHorizon = rightHorizon_.data();
  const double from = depth[position];
  const int most = std::min(position, grid_ - 1 - position);
  for (int t = 1; t <= most; ++t) {
    const double line = from + t * step;
    if (line >= kHsrNear) return false;
    if (depth[position - t] >= line) {
      obstacle = position - t;
      return true;
    }
    if (depth[position + t] >= line) {
      obstacle = position + t;
      return true;
    }
    if (leftHorizon[position - t] < line && rightHorizon[position + t] < line) {
      return false;
    }
  }
  return false;
}

// Each visible point links the two positions its eyes see it through, centred on it; linked
// positions are kept as chains rising along the row, which a new link merges.
void HsrRowMaker::Link() {
  const std::uint16_t* depth = depth_;
  const std::int32_t* separation = separation_.data();
  const std::int32_t* rightHorizon = rightHorizon_.data();
  std::int32_t* leftHorizon = leftHorizon_.data();
  std::int32_t* same = same_.data();
  // Members in locals: the stores below could otherwise alias them and force reloads.
  const double mu = geometry_.depthOfField;
  const double stepScale = stepScale_;
  const std::int32_t slowest = slowest_;
  const int grid = grid_;
  const int last = grid - 1;
  std::int32_t above = -1;  // as in FindRightHorizons, for the positions to the left
  int obstacle = -1;
  // Between the ends every partner lies inside the row: no test for it there.
  const auto run = [&]<bool kNearEnd>(int begin, int end) {
    for (int x = begin; x < end; ++x) {
      const int z = depth[x];
      leftHorizon[x] = above;
      const bool shaded = above >= z || rightHorizon[x] >= z;
      above = std::max(above, z) - slowest;
      const int s = separation[z];  // never below 0
      int left = x - static_cast<int>(static_cast<unsigned>(s) / 2);
      int right = left + s;
      if (kNearEnd && (left | (last - right)) < 0) continue;  // a partner beyond either end
      if (shaded) {
        // A link of no separation changes nothing, but must not move the obstacle either.
        if (s == 0) continue;
        const double step = (2.0 * kHsrNear - mu * z) * stepScale;
        if (ObstacleHides(depth, last, x, step, obstacle) || Hidden(x, step, obstacle)) continue;
      }
      int k = same[left];
      if (k == left) {  // most often: nothing linked there yet
        same[left] = right;
        continue;
      }
      for (; k != left && k != right; k = same[left]) {
        if (k < right) {
          left = k;
        } else {
          left = right;
          right = k;
        }
      }
      same[left] = right;
    }
  };
  const int inFrom = std::min(widestHalf_, grid);
  const int inTo = std::max(inFrom, grid - widestRest_);
  run.template operator()<true>(0, inFrom);
  run.template operator()<false>(inFrom, inTo);
  run.template operator()<true>(inTo, grid);
}

// From the right end leftwards, so that each linked position finds its partner's colour laid.
void HsrRowMaker::LayColours(std::span<const std::uint32_t> pattern) {
  const std::int32_t* same = same_.data();
  std::uint32_t* colours = colours_.data();
  const int n = geometry_.oversample;
  const std::size_t repeat = pattern.size();
  std::size_t index = static_cast<std::size_t>(geometry_.width - 1) % repeat;
  for (int x = grid_ - 1; x >= 0;) {
    const std::uint32_t own = pattern[index];
    for (int k = 0; k < n; ++k, --x) {
      const int partner = same[x];
      colours[x] = partner == x ? own : colours[partner];
    }
    index = index == 0 ? repeat - 1 : index - 1;
  }
}

// At one grid position a pixel: the pattern walked backwards a repeat at a time, with no test for
// its wrap in the loop.
void HsrRowMaker::LayPixels(std::span<const std::uint32_t> pattern) {
  const std::int32_t* same = same_.data();
  std::uint32_t* colours = colours_.data();
  const std::uint32_t* own = pattern.data();
  const int repeat = static_cast<int>(pattern.size());
  int x = grid_ - 1;
  for (int first = x % repeat; x >= 0; first = repeat - 1) {
    const int offset = first - x;  // the pattern's colour at x is own[x + offset]
    const int stop = std::max(-offset, 0);
#ifdef VORLAX_HSR_AVX2
    if (kHasAvx2) x = PixelsWide(same, colours, own, offset, x, stop);
#endif
    for (; x >= stop; --x) {
      const int partner = same[x];
      const std::uint32_t linked = colours[partner];
      colours[x] = partner == x ? own[x + offset] : linked;
    }
  }
}
