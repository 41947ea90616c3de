#pragma once
// The built-in output-filter responses by (range row 0..1, filter kind 0..3), and the
// global factory, created on first use.
#include <memory>

#include "Dsp/Filters.h"

namespace workbench {

class TFilterResponceFactory {
 public:
  TFilterResponceFactory();
  ~TFilterResponceFactory();
  TFilterResponceFactory(const TFilterResponceFactory&) = delete;
  TFilterResponceFactory& operator=(const TFilterResponceFactory&) = delete;

  // A new copy of the table entry (owned by the caller). Kind outside 0..3 is an
  // assertion; Row outside 0..1 is taken as 1 when positive and 0 otherwise.
  std::unique_ptr<TFilterResponce> CreateResponce(int row, int kind) const;

 private:
  std::unique_ptr<TFilterResponce> table_[2][4];
};

TFilterResponceFactory& FilterResponceFactory();

}  // namespace workbench
