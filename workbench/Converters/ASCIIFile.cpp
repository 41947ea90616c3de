#include "Converters/ASCIIFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "Data/GeneratorData.h"
#include "Reposit/GeneratorLimits.h"
#include "Units/NumberText.h"
#include "Units/Utils.h"
#include "User/UserGen.h"
#include "User/UserParams.h"

namespace workbench {

KORVEX_DEFINE_CLASS(TASCIIFileConverter, TFileConverter)

namespace {

[[noreturn]] void BadFile(const std::string& fault) {
  throw Units::EUnknownFile(std::string(Units::UnknownFileText) + "\n\r" + fault);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the line end at p (CR LF, LF CR, LF or CR), or 0.
size_t LineEndAt(const char* p, const char* end) {
  if (p >= end || (*p != '\r' && *p != '\n')) return 0;
  return p + 1 < end && (p[1] == '\r' || p[1] == '\n') && p[1] != *p ? 2 : 1;
}

// Calls f(line) for every line of the text, split at CR LF, LF CR, LF or CR (a pair is one
// line end); a final line end adds no line. f returns false to stop.
template <class F>
void ForEachLine(const char* buffer, size_t size, F&& f) {
  const char* p = buffer;
  const char* end = buffer + size;
  const char* start = p;
  while (p < end) {
    const size_t n = LineEndAt(p, end);
    if (n == 0) {
      ++p;
      continue;
    }
    if (!f(std::string_view(start, static_cast<size_t>(p - start)))) return;
    p += n;
    start = p;
  }
  if (start < end) f(std::string_view(start, static_cast<size_t>(end - start)));
}

// The line that SplitLines would give last; the text must not be empty.
std::string_view LastLine(const char* buffer, size_t size) {
  size_t end = size;
  const auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
  if (isEnd(buffer[end - 1])) {
    --end;
    if (end > 0 && isEnd(buffer[end - 1]) && buffer[end - 1] != buffer[end]) --end;
  }
  size_t start = end;
  while (start > 0 && !isEnd(buffer[start - 1])) --start;
  return std::string_view(buffer + start, end - start);
}

// The separator that decides for the line, or 0.
char SeparatorOf(std::string_view line) {
  if (line.find('\t') != std::string_view::npos) return '\t';
  if (line.find(';') != std::string_view::npos) return ';';
  return 0;
}

// A number at p as ParseSampleText takes it with '.' as separator, when the text there
// starts as one: the end of the number, or nullptr.
const char* ReadNumber(const char* p, const char* end, double& value) {
  const char* s = p < end && *p == '-' ? p + 1 : p;
  if (s >= end || !(IsDigit(*s) || *s == '.')) return nullptr;
  auto [stop, ec] = std::from_chars(p, end, value);
  if (ec != std::errc() || !std::isfinite(value)) return nullptr;
  return stop;
}

bool IsValueEnd(char c) {
  return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == ',' || c == 'E' || c == 'e';
}

}  // namespace

bool ParseSampleText(std::string_view s, double& value) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  const char sep = Units::DecimalSeparator();
  // With '.' as separator and a text that starts as a number, from_chars takes exactly
  // the texts the grammar below takes.
  if (sep == '.' && !s.empty()) {
    const size_t k = s[0] == '-' ? 1 : 0;
    if (k < s.size() && (IsDigit(s[k]) || s[k] == '.')) {
      double v = 0;
      const char* end = s.data() + s.size();
      auto [stop, ec] = std::from_chars(s.data(), end, v);
      if (ec != std::errc() || stop != end || !std::isfinite(v)) return false;
      value = v;
      return true;
    }
  }
  // The grammar: sign, digits, the separator, digits, E, sign, digits.
  const size_t size = s.size();
  size_t i = 0, digits = 0, sepAt = size;
  const bool plus = i < size && s[i] == '+';
  if (i < size && (s[i] == '+' || s[i] == '-')) ++i;
  for (; i < size && IsDigit(s[i]); ++i) ++digits;
  if (i < size && s[i] == sep) {
    sepAt = i;
    for (++i; i < size && IsDigit(s[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < size && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < size && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    for (; i < size && IsDigit(s[i]); ++i) ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != size) return false;
  // from_chars takes '.' and no leading '+': hand it a copy only when the text differs.
  const char* begin = s.data();
  const char* end = begin + size;
  char plain[96];
  if (plus || (sepAt < size && sep != '.')) {
    if (size > sizeof plain) return Units::TryStrToFloat(s, value);
    std::memcpy(plain, begin, size);
    if (sepAt < size) plain[sepAt] = '.';
    begin = plain + (plus ? 1 : 0);
    end = plain + size;
  }
  double v = 0;
  auto [stop, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || stop != end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

size_t FormatSampleText(double value, char* out) {
  auto slow = [&] {
    const std::string s = Units::FloatToStr(value);
    std::memcpy(out, s.data(), s.size());
    return s.size();
  };
  if (!std::isfinite(value)) return slow();
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  // 17 correctly rounded digits decide the 15th, unless they end in "50": a possible tie,
  // which the shared formatter rounds away from zero.
  char b[40];
  const auto r = std::to_chars(b, b + sizeof b, std::fabs(value), std::chars_format::scientific, 16);
  if (r.ec != std::errc()) return slow();
  char d[17];
  d[0] = b[0];
  std::memcpy(d + 1, b + 2, 16);
  // "e", the sign, then the exponent's digits up to the end of what to_chars wrote.
  const char* e10 = b + 19;
  if (e10 < r.ptr && *e10 == '+') ++e10;
  int exp10 = 0;
  if (std::from_chars(e10, r.ptr, exp10).ptr != r.ptr) return slow();
  ++exp10;  // integer digits: value = 0.d1d2... x 10^exp10
  // Rounded up, the largest values would read back as an overflow: they keep their first
  // 15 digits.
  const bool top = exp10 == 309 && std::memcmp(d, "179769313486231", 15) == 0;
  if (!top && d[15] == '5' && d[16] == '0') return slow();
  int nd = 15;
  if (!top && d[15] >= '5') {
    int i = 14;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i < 0) {
      d[0] = '1';
      ++exp10;
    } else {
      ++d[i];
    }
  }
  while (nd > 0 && d[nd - 1] == '0') --nd;
  const char sep = Units::DecimalSeparator();
  size_t n = 0;
  if (value < 0) out[n++] = '-';
  if (exp10 <= 15 && exp10 >= -4) {
    if (exp10 <= 0) {
      out[n++] = '0';
      out[n++] = sep;
      for (int k = 0; k < -exp10; ++k) out[n++] = '0';
      for (int k = 0; k < nd; ++k) out[n++] = d[k];
    } else {
      for (int k = 0; k < exp10; ++k) out[n++] = k < nd ? d[k] : '0';
      if (nd > exp10) {
        out[n++] = sep;
        for (int k = exp10; k < nd; ++k) out[n++] = d[k];
      }
    }
    return n;
  }
  out[n++] = d[0];
  if (nd > 1) {
    out[n++] = sep;
    for (int k = 1; k < nd; ++k) out[n++] = d[k];
  }
  out[n++] = 'E';
  const int x = exp10 - 1;
  if (x < 0) out[n++] = '-';
  const auto e = std::to_chars(out + n, out + n + 8, std::abs(x));
  return static_cast<size_t>(e.ptr - out);
}

std::optional<long double> GeneratorPeriodFor(TASCIIGrid grid, uint32_t maxPoints) {
  if (grid.Count == 0 || maxPoints == 0) return std::nullopt;
  // A period of P ticks gives divider P / maxPoints (truncated) and Round(P / (divider + 1))
  // samples: P lies in [D M, (D + 1) M) and within half a sample of N (D + 1).
  const long double step = static_cast<long double>(grid.Divider) + 1;
  const long double lo = std::max(static_cast<long double>(grid.Divider) * maxPoints, (grid.Count - 0.5L) * step);
  const long double hi = std::min(step * maxPoints, (grid.Count + 0.5L) * step);
  if (!(lo < hi)) return std::nullopt;
  // N whole samples, where that period gives the grid; else the middle of the range.
  const long double whole = step * grid.Count;
  return lo < whole && whole < hi ? whole : (lo + hi) / 2;
}

std::optional<TASCIIGrid> EvenGridOf(const std::vector<double>& times, double clock, uint32_t maxPoints) {
  const size_t n = times.size();
  if (n < 2 || n > maxPoints || !(times.back() > 0)) return std::nullopt;
  const long double ticks = static_cast<long double>(clock) * times.back();
  if (!(ticks < 9.0e18L)) return std::nullopt;
  const int64_t total = Units::RoundL(ticks);
  const auto intervals = static_cast<int64_t>(n - 1);
  if (total % intervals != 0 || total / intervals - 1 > 0xFFFFFFFFLL) return std::nullopt;
  const TASCIIGrid grid{static_cast<uint32_t>(total / intervals - 1), static_cast<uint32_t>(n)};
  if (!GeneratorPeriodFor(grid, maxPoints)) return std::nullopt;
  const long double period = (static_cast<long double>(grid.Divider) + 1) / clock;
  for (size_t i = 0; i < n; ++i)
    if (std::fabs(times[i] - static_cast<long double>(i) * period) > 1e-6L * period) return std::nullopt;
  return grid;
}

TASCIIGrid ASCIIGridFor(double lastTime, double clock, uint32_t maxPoints) {
  KORVEX_ASSERT(maxPoints > 0);
  if (!(lastTime > 0)) BadFile("Sample time: " + Units::FloatToStr(lastTime));
  const long double ticks = static_cast<long double>(clock) * lastTime;
  if (!(ticks < 9.0e18L)) BadFile("Divider: " + Units::FloatToStr(static_cast<double>(ticks / maxPoints)));
  int64_t divider = Units::RoundL(ticks) / maxPoints;
  // The last line holds the time of the last sample, one sample period before the end of
  // the span: the grid has one sample more than the span has periods.
  int64_t count = Units::RoundL(ticks / (divider + 1)) + 1;
  while (count > maxPoints) count = Units::RoundL(ticks / (++divider + 1)) + 1;
  if (divider > 0xFFFFFFFFLL) BadFile("Divider: " + Units::IntToStr(divider));
  if (count <= 1) BadFile("Sample time: " + Units::FloatToStr(lastTime));
  return {static_cast<uint32_t>(divider), static_cast<uint32_t>(count)};
}

TASCIIFileConverter::TASCIIFileConverter() : interpolator_(std::make_unique<TLineInterpolator>()) {}

TASCIIFileConverter::~TASCIIFileConverter() = default;

bool TASCIIFileConverter::Accepts(const std::string& ext) const {
  return ext == ".txt" || ext == ".asc" || ext.empty();
}

std::vector<std::string_view> TASCIIFileConverter::SplitLines(const char* buffer, size_t size) const {
  std::vector<std::string_view> lines;
  ForEachLine(buffer, size, [&](std::string_view line) {
    lines.push_back(line);
    return true;
  });
  return lines;
}

bool TASCIIFileConverter::DetectSeparator(const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines)
    if (const char c = SeparatorOf(line)) {
      columnSeparator_ = c;
      return true;
    }
  return false;
}

bool TASCIIFileConverter::ParseLine(std::string_view line, double& time, double& value) const {
  std::string spaced;
  if (line.find(' ') != std::string_view::npos) {
    spaced.reserve(line.size());
    for (char c : line)
      if (c != ' ') spaced += c;
    line = spaced;
  }
  const size_t at = line.find(columnSeparator_);
  if (at == std::string_view::npos) return false;
  std::string_view v = line.substr(at + 1);
  while (!v.empty() && !IsValueEnd(v.back())) v.remove_suffix(1);
  double t = 0, y = 0;
  if (!ParseSampleText(line.substr(0, at), t) || !ParseSampleText(v, y)) return false;
  time = t;
  value = y;
  return true;
}

std::unique_ptr<TViewableData> TASCIIFileConverter::Load(Units::TStream& stream) {
  const size_t size = static_cast<size_t>(stream.Remaining());
  std::unique_ptr<char[]> text(new char[size > 0 ? size : 1]);
  if (size > 0) stream.ReadBuffer(text.get(), size);
  // The lines are walked in place, as SplitLines would give them.
  char found = 0;
  ForEachLine(text.get(), size, [&](std::string_view line) { return (found = SeparatorOf(line)) == 0; });
  if (!found) BadFile("No column separator");
  columnSeparator_ = found;
  const std::string_view last = LastLine(text.get(), size);
  double lastTime = 0, lastValue = 0;
  if (!ParseLine(last, lastTime, lastValue)) BadFile("Last line: " + std::string(last.substr(0, 64)));

  const TGeneratorLimits& board = GeneratorLimits();
  const double clock = board.GetClockFrequency();
  TASCIIGrid grid = ASCIIGridFor(lastTime, clock, board.GetMaxPoints(0));

  // Points first, so that a bad table is refused before a document exists.
  std::vector<double> xs, ys;
  xs.reserve(size / 16 + 2);
  ys.reserve(size / 16 + 2);
  auto add = [&](double t, double y) {
    // A step is two lines at one time; only falling times are refused.
    if (!xs.empty() && t < xs.back()) BadFile("Time does not rise: " + Units::FloatToStr(t));
    xs.push_back(t);
    ys.push_back(y);
  };
  const char* p = text.get();
  const char* end = p + size;
  const bool plainNumbers = Units::DecimalSeparator() == '.' && (columnSeparator_ == '\t' || columnSeparator_ == ';');
  while (p < end) {
    // A line of two bare numbers is read in one go; anything else goes through ParseLine.
    if (plainNumbers) {
      double t, y;
      if (const char* q = ReadNumber(p, end, t); q && q < end && *q == columnSeparator_)
        if (const char* r = ReadNumber(q + 1, end, y); r && (r == end || LineEndAt(r, end) > 0)) {
          add(t, y);
          p = r + LineEndAt(r, end);
          continue;
        }
    }
    const char* e = p;
    while (e < end && *e != '\r' && *e != '\n') ++e;
    double t, y;
    if (ParseLine(std::string_view(p, static_cast<size_t>(e - p)), t, y)) add(t, y);
    p = e + LineEndAt(e, end);
  }
  // A step at either end has no segment beyond it. At the end the line runs to its first
  // value and the last sample takes its last; at the start the line runs from its last
  // value and the samples before it hold its first.
  const bool endStep = xs.size() >= 2 && xs[xs.size() - 2] == xs.back();
  const double endValue = ys.empty() ? 0 : ys.back();
  while (xs.size() >= 2 && xs[xs.size() - 2] == xs.back()) {
    xs.pop_back();
    ys.pop_back();
  }
  size_t startStep = 0;
  while (startStep + 1 < xs.size() && xs[startStep + 1] == xs[0]) ++startStep;
  const double startTime = xs.empty() ? 0 : xs[0];
  const double startValue = ys.empty() ? 0 : ys[0];
  xs.erase(xs.begin(), xs.begin() + static_cast<std::ptrdiff_t>(startStep));
  ys.erase(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(startStep));
  const uint32_t points = static_cast<uint32_t>(std::min<size_t>(xs.size(), 0xFFFFFFFFu));
  if (points < 2) BadFile("Points: " + Units::IntToStr(points));
  // Lines evenly spaced on a generator's grid (as the workbench saves them) keep that grid,
  // where the last time alone would fit a finer one too.
  if (!endStep) {
    if (const auto even = EvenGridOf(xs, clock, board.GetMaxPoints(0))) grid = *even;
  }
  TLineInterpolator& ip = *interpolator_;
  if (xs.size() > ip.X().GetMaxCount()) BadFile("Points: " + Units::IntToStr(static_cast<int64_t>(xs.size())));
  ip.SetCount(points);
  ip.X().WriteItems(xs.data(), 0, static_cast<int32_t>(points));
  ip.Y().WriteItems(ys.data(), 0, static_cast<int32_t>(points));
  ip.PointsChanged();

  // Nothing is generated while the document is put together.
  auto doc = std::make_unique<TGeneratorData>();
  doc->SetGenerationEnabled(false);
  TUserParams user;
  doc->SetParams(&user);
  auto* kept = dynamic_cast<TUserParams*>(doc->GetParams());
  KORVEX_ASSERT(kept != nullptr);
  TUserParams& own = *kept;
  doc->SetDivider(grid.Divider);
  doc->GetData().SetCount(grid.Count);
  // A period for which the generator gives the file's grid, so that generating the document
  // again keeps its samples; a grid no period gives becomes the generator's.
  const long double ticks = GeneratorPeriodFor(grid, board.GetMaxPoints(0))
                                .value_or((static_cast<long double>(grid.Divider) + 1) * grid.Count);
  const double frequency = static_cast<double>(clock / ticks);
  own.SetFrequency(frequency);
  {
    TUserGenerator gen;
    gen.SetParams(&own);
    gen.SetDeviceParams(&doc->GetDeviceParams());
    gen.UpdateLength();
  }
  const uint32_t divider = doc->GetDivider();
  const uint32_t count = doc->GetCount();
  // A period the set cannot hold is clamped: only where its grid is still the file's.
  const bool clamped = own.Frequency() != frequency && (divider != grid.Divider || count != grid.Count);
  if (count == 0 || clamped) BadFile("Sample time: " + Units::FloatToStr(lastTime));
  doc->SetDivider(divider);
  doc->ViewRect() = doc->GetFullRect();

  // Points that lie on the grid are its samples, exactly as the file gives them.
  const long double period = static_cast<long double>(divider + 1) / clock;
  bool onGrid = xs.size() == count;
  for (uint32_t i = 0; onGrid && i < count; ++i)
    onGrid = std::fabs(xs[i] - i * period) <= 1e-6L * period;
  double* samples = nullptr;
  if (onGrid) {
    doc->GetData().WriteItems(ys.data(), 0, static_cast<int32_t>(count));
    samples = doc->GetData().Doubles();
  } else {
    std::unique_ptr<Units::TData> resampled = ip.Resample(count, doc->IndexToTime(0), doc->IndexToTime(count - 1));
    doc->GetData().Assign(resampled.get());
    samples = doc->GetData().Doubles();
    for (uint32_t i = 0; startStep > 0 && i < count && doc->IndexToTime(i) < startTime; ++i) samples[i] = startValue;
    // Lines beyond the largest numbers give no samples.
    for (uint32_t i = 0; i < count; ++i)
      if (!std::isfinite(samples[i])) BadFile("Sample " + Units::IntToStr(i) + ": " + Units::FloatToStr(samples[i]));
  }
  if (endStep) samples[count - 1] = endValue;
  doc->SetModified(false);
  own.DeviceParams().AssignState(doc->GetDeviceParams());
  own.SetLevel(0);
  own.SetScale(1);
  doc->SetGenerationEnabled(true);
  return doc;
}

void TASCIIFileConverter::Save(TViewableData& document, Units::TStream& stream) {
  const Units::TData& data = document.GetData();
  const double* v = data.Doubles();
  const uint32_t count = data.Count();
  // A file reads back only with two samples or more, each a number.
  if (count < 2) throw Units::EConvertError(NoSamplesToSaveText);
  for (uint32_t i = 0; i < count; ++i)
    if (!std::isfinite(v[i])) throw Units::EConvertError(Units::Format(BadSampleToSaveText, {static_cast<int64_t>(i)}));
  const double step = static_cast<double>(document.GetDivider()) + 1;
  const double clock = GeneratorLimits().GetClockFrequency();
  std::vector<char> block;
  constexpr size_t BlockSize = 1 << 16;
  block.reserve(BlockSize + 128);
  char number[64];
  for (uint32_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) * step / clock;
    size_t n = FormatSampleText(t, number);
    block.insert(block.end(), number, number + n);
    block.push_back(columnSeparator_);
    n = FormatSampleText(v[i], number);
    block.insert(block.end(), number, number + n);
    block.insert(block.end(), lineSeparator_.begin(), lineSeparator_.end());
    if (block.size() >= BlockSize) {
      stream.WriteBuffer(block.data(), block.size());
      block.clear();
    }
  }
  if (!block.empty()) stream.WriteBuffer(block.data(), block.size());
}

void RegisterASCIIFileConverter() {
  Units::RegisterClass(TASCIIFileConverter::StaticClass());
  ConvertersContainer().RegisterConverter(TASCIIFileConverter::StaticClass());
}

void UnRegisterASCIIFileConverter() { Units::UnRegisterClass(TASCIIFileConverter::StaticClass()); }

}  // namespace workbench
