#pragma once
// The short warning sound of the user interface (a dropped key, a refused step).
// Tests count the beeps through BeepRecorder instead of sounding them.
namespace korvex {

void MessageBeep();

// Counts the beeps while alive; nothing sounds meanwhile.
class BeepRecorder {
 public:
  BeepRecorder();
  ~BeepRecorder();
  BeepRecorder(const BeepRecorder&) = delete;
  BeepRecorder& operator=(const BeepRecorder&) = delete;
  int Count() const { return count_; }
  void Clear() { count_ = 0; }

 private:
  friend void MessageBeep();
  int count_ = 0;
  BeepRecorder* previous_;
};

}  // namespace korvex
