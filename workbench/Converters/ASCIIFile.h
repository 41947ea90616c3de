#pragma once
// ASCII sample files: one line per sample, "time SEP value", as the workbench writes them
// and as other tools make them.
//
//   RegisterASCIIFileConverter();            // start-up, after the document converter
//   auto* c = ConvertersContainer().FindConverter("/data/wave.txt");
//   std::unique_ptr<TViewableData> doc = c->Load(in);   // a TGeneratorData with a user set
//   c->Save(*doc, out);                      // "t SEP v" CR LF per sample
//
// Loading splits the text at CR LF, LF CR, LF or CR (a final line end adds no line), finds
// the column separator (the first line holding a TAB or ";" decides; the converter keeps
// it for later saves and loads), parses every line it can and resamples the points
// linearly onto the channel's grid. Lines evenly spaced on a grid that a generator gives
// (as saves write them) keep it; otherwise the last line's time T gives the divider
// D = Round(F T) div M and the count N = Round(F T / (D + 1)) + 1 (T is the last sample's
// time; F the board clock, M the points of channel A; the next dividers while N would
// exceed M). The user set gets a period for which its generator gives that grid, so that
// generating the document keeps the samples (points on the grid are taken as they are).
// Lines at one time make a step; before a step at the first time the samples hold its
// first value, and a step at the last time gives the last sample its last value. No
// separator, an unparsable last line, T not above 0, fewer than two points, no sample in
// T, a divider beyond 32 bits, a period the user set cannot hold, falling times or
// samples beyond the largest numbers are EUnknownFile (the unknown-file text, then a line
// naming the fault). Nothing is generated while the document is built; the open action
// generates it.
// Saving writes t_i = i (D + 1) / F and the sample with 15 significant digits in the
// workbench's number form (the locale's decimal separator), nothing else; a document of
// fewer than two samples or with a sample that is no number is EConvertError, unwritten.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Converters/FileConverters.h"
#include "Interpol/Interpol.h"

namespace workbench {

inline constexpr const char* ASCIIFilter = "ASCII files(*.txt;*.asc)|*.asc;*.txt";
// Saves that would give a file no load reads back (EConvertError, nothing written).
inline constexpr const char* NoSamplesToSaveText = "Для текстового файла нужны хотя бы два отсчета";
inline constexpr const char* BadSampleToSaveText = "Отсчет %d не является числом: текстовый файл не записан";

// The grid an imported file gets: divider and sample count for a last time of lastTime
// seconds, clock Hz and maxPoints points; EUnknownFile when there is no such grid.
struct TASCIIGrid {
  uint32_t Divider = 0;
  uint32_t Count = 0;
};
TASCIIGrid ASCIIGridFor(double lastTime, double clock, uint32_t maxPoints);
// The grid of times that lie evenly spaced from 0 on a whole divider, one sample a time,
// when a generator gives it for some period; none otherwise.
std::optional<TASCIIGrid> EvenGridOf(const std::vector<double>& times, double clock, uint32_t maxPoints);
// A period in board clock ticks for which a generator gives the grid (divider = period /
// maxPoints truncated, count = Round(period / (divider + 1))): Count (Divider + 1) where
// that fits, else the middle of the periods that do; none when no period gives it.
std::optional<long double> GeneratorPeriodFor(TASCIIGrid grid, uint32_t maxPoints);

class TASCIIFileConverter : public TFileConverter {
  KORVEX_CLASS(TASCIIFileConverter)
 public:
  TASCIIFileConverter();
  ~TASCIIFileConverter() override;

  std::string GetFilter() const override { return ASCIIFilter; }
  // ".txt", ".asc" and no extension, exact case.
  bool Accepts(const std::string& ext) const override;
  std::unique_ptr<TViewableData> Load(Units::TStream& stream) override;
  void Save(TViewableData& document, Units::TStream& stream) override;

  // Views into buffer, which must outlive them.
  std::vector<std::string_view> SplitLines(const char* buffer, size_t size) const;
  // Sets ColumnSeparator from the first line with a TAB or ";"; false (unchanged) without one.
  bool DetectSeparator(const std::vector<std::string_view>& lines);
  bool ParseLine(std::string_view line, double& time, double& value) const;

  // The line end that saves write (loads split at CR LF, LF CR, LF or CR whatever it is).
  const std::string& LineSeparator() const { return lineSeparator_; }
  void SetLineSeparator(std::string separator) { lineSeparator_ = std::move(separator); }
  char ColumnSeparator() const { return columnSeparator_; }
  void SetColumnSeparator(char c) { columnSeparator_ = c; }
  TLineInterpolator& Interpolator() { return *interpolator_; }

 private:
  std::string lineSeparator_ = "\r\n";
  char columnSeparator_ = '\t';
  std::unique_ptr<TLineInterpolator> interpolator_;
};

// Units::FloatToStr(value) written into out (at least 32 bytes); returns the length.
size_t FormatSampleText(double value, char* out);
// Units::TryStrToFloat(text, value), without allocating for ordinary numbers.
bool ParseSampleText(std::string_view text, double& value);

// Class registry entry and the container's instance (after the document converter).
void RegisterASCIIFileConverter();
void UnRegisterASCIIFileConverter();

}  // namespace workbench
