#pragma once
// Formula parser component: compiles a formula once and evaluates it over changing variables.
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Parser/P10Build.h"
#include "Units/Exceptions.h"

namespace Parser {

// ---- Evaluation faults ----------------------------------------------------------------------

// The workbench's floating-point faults, so that one handler serves formulas and the rest.
using EMathError = Units::EMathError;
using EInvalidOp = Units::EInvalidOp;
using EZeroDivide = Units::EZeroDivide;
using EOverflow = Units::EOverflow;

class EIntError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class EDivByZero : public EIntError {
 public:
  EDivByZero() : EIntError("Division by zero") {}
};

class EIntOverflow : public EIntError {
 public:
  EIntOverflow() : EIntError("Integer overflow") {}
};

// ---- Component ------------------------------------------------------------------------------

class TCustomParser;
using TParserExceptionEvent = std::function<void(TCustomParser& sender, const std::exception& error)>;

class TCustomParser {
 public:
  TCustomParser();
  virtual ~TCustomParser();
  TCustomParser(const TCustomParser&) = delete;
  TCustomParser& operator=(const TCustomParser&) = delete;

  const std::string& Expression() const { return expression_; }
  // Compiles text; false when it is empty or fails (then the list is empty).
  bool SetExpressionText(std::string_view text);
  void SetExpression(std::string_view text) { SetExpressionText(text); }

  // Runs the compiled list with the variables' current values; 0 without a list.
  // Throws EInvalidOp, EZeroDivide, EOverflow, EDivByZero or EIntOverflow on a fault.
  long double Value();

  bool PascalNumberformat() const { return pascalNumberformat_; }
  void SetPascalNumberformat(bool on) { pascalNumberformat_ = on; }
  bool ParserError() const { return parserError_; }
  void SetOnParserError(TParserExceptionEvent handler) { onParserError_ = std::move(handler); }

  const TOperationList& Operations() const { return operations_; }

 protected:
  enum VariableIndex { VarA, VarB, VarC, VarD, VarE, VarX, VarY, VarT, VariableCount };
  double* Storage(VariableIndex v) { return &variables_[v]; }
  const double* Storage(VariableIndex v) const { return &variables_[v]; }

  // A name already present is ignored (false).
  bool AddVariable(std::string_view name, double* storage) { return variableTable_.Add(name, storage); }
  // A name already present throws EDuplicateEntry.
  void AddFunctionOneParam(std::string_view name, TOperationProc proc) { functions1_.Add(name, proc); }
  void AddFunctionTwoParam(std::string_view name, TOperationProc proc) { functions2_.Add(name, proc); }

 private:
  double variables_[VariableCount] = {};
  std::string expression_;
  bool pascalNumberformat_ = true;
  bool parserError_ = false;
  TVariableTable variableTable_{false};
  TOperationList operations_;
  TParserExceptionEvent onParserError_;
  TFunctionTable functions1_{true};
  TFunctionTable functions2_{true};
};

// The parser with the variables A, B, C, D, E, X, Y, T and the standard functions.
class TParser : public TCustomParser {
 public:
  TParser();

  double A() const { return *Storage(VarA); }
  double B() const { return *Storage(VarB); }
  double C() const { return *Storage(VarC); }
  double D() const { return *Storage(VarD); }
  double E() const { return *Storage(VarE); }
  double X() const { return *Storage(VarX); }
  double Y() const { return *Storage(VarY); }
  double T() const { return *Storage(VarT); }
  void SetA(double v) { *Storage(VarA) = v; }
  void SetB(double v) { *Storage(VarB) = v; }
  void SetC(double v) { *Storage(VarC) = v; }
  void SetD(double v) { *Storage(VarD) = v; }
  void SetE(double v) { *Storage(VarE) = v; }
  void SetX(double v) { *Storage(VarX) = v; }
  void SetY(double v) { *Storage(VarY) = v; }
  void SetT(double v) { *Storage(VarT) = v; }
};

}  // namespace Parser
