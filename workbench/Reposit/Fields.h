#pragma once
// Parameter fields: one named, bounded quantity of a parameter set.
//
//   TBaseField    abstract; Name and Units (short texts, 255 characters at most),
//                 values by index as variants: 0 Min, 1 Max, 2 Value, 3 Increment
//   TDoubleField  8-byte float values; fires OnChange for Value, OnLimitsChange otherwise
//   TIntField     int32 values (a double variant rounds half to even); fires OnChange only
//
// SetValueAt stores, clamps Value into [Min, Max] (Min wins when they cross) and fires
// only on a real change. SetUnits fires OnChange on a change. Assign copies the numbers
// (through SetValueAt, in index order), the name and the units, never the events.
// Serialize: the 576-byte form (four 16-byte value records with type code 5 or 3,
// then Name and Units as 256-byte short strings). Reading goes through SetValueAt in
// the order Min, Max, Value, Increment; a record with another type code, a non-finite
// value, a Min above Max, a Value beyond the limits by more than |Increment| or a short
// stream is refused before anything changes (EUnknownFile / EReadError); a Value within
// that step of the limits reads clamped.
// Call RegisterFieldClasses() at start-up so that the classes can be found by name.
#include <string>

#include "Units/Classes.h"
#include "Units/Streams.h"
#include "Units/Variant.h"

namespace workbench {

class TBaseField : public Units::TPersistent {
  KORVEX_CLASS(TBaseField)
 public:
  enum : int { MinIndex = 0, MaxIndex = 1, ValueIndex = 2, IncrementIndex = 3 };
  static constexpr size_t StreamSize = 576;
  static constexpr size_t ValueRecordSize = 16;

  TBaseField() = default;
  TBaseField(const TBaseField&) = delete;
  TBaseField& operator=(const TBaseField&) = delete;

  void Assign(const Units::TPersistent* source) override;
  virtual void SetName(const std::string& name);
  virtual Units::TVariant GetValueAt(int index) const = 0;
  virtual void SetValueAt(int index, const Units::TVariant& value);
  virtual Units::TVariant GetValue() const { return GetValueAt(ValueIndex); }
  virtual void SetValue(const Units::TVariant& value);
  // Text of Value in the locale's form; SetText throws EConvertError for a non-number.
  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void TrySetText(const std::string& text);
  virtual std::string TryGetText() const;
  virtual void Serialize(Units::TStream& stream, bool isWriting);

  const std::string& Name() const { return name_; }
  const std::string& Units() const { return units_; }
  void SetUnits(const std::string& units);

  void SetOnChange(Units::TNotifyEvent handler) { onChange_ = std::move(handler); }
  void SetOnLimitsChange(Units::TNotifyEvent handler) { onLimitsChange_ = std::move(handler); }
  const Units::TNotifyEvent& OnLimitsChange() const { return onLimitsChange_; }

 protected:
  void FireChange() {
    if (onChange_) onChange_(this);
  }
  void FireLimitsChange() {
    if (onLimitsChange_) onLimitsChange_(this);
  }
  static void CheckIndex(int index);

 private:
  Units::TNotifyEvent onChange_;
  std::string name_;
  std::string units_;
  Units::TNotifyEvent onLimitsChange_;
};

class TDoubleField : public TBaseField {
  KORVEX_CLASS(TDoubleField)
 public:
  TDoubleField();
  Units::TVariant GetValueAt(int index) const override;
  void SetValueAt(int index, const Units::TVariant& value) override;
  std::string GetText() const override;
  void SetText(const std::string& text) override;

  double Min() const { return v_[MinIndex]; }
  double Max() const { return v_[MaxIndex]; }
  double Value() const { return v_[ValueIndex]; }
  double Increment() const { return v_[IncrementIndex]; }

 private:
  double v_[4] = {0, 0, 0, 0};
};

class TIntField : public TBaseField {
  KORVEX_CLASS(TIntField)
 public:
  TIntField();
  Units::TVariant GetValueAt(int index) const override;
  void SetValueAt(int index, const Units::TVariant& value) override;
  std::string GetText() const override;
  void SetText(const std::string& text) override;

  int32_t Min() const { return v_[MinIndex]; }
  int32_t Max() const { return v_[MaxIndex]; }
  int32_t Value() const { return v_[ValueIndex]; }
  int32_t Increment() const { return v_[IncrementIndex]; }

 private:
  int32_t v_[4] = {0, 0, 0, 0};
};

void RegisterFieldClasses();
void UnRegisterFieldClasses();

}  // namespace workbench
