#pragma once
// The message-box service shared by every module of a process (one instance:
// this library is shared). Programs bind it to their user interface, tests to a
// fake. Unbound, a box is unattended: it writes its caption and text to standard
// error and is answered without a user. With KORVEX_MESSAGEBOX=stderr in the
// environment every box is answered that way, whatever is bound.
//
// Unattended answers (UnattendedAnswer): a box whose buttons include Cancel is
// answered Cancel, an Abort/Retry/Ignore box Abort, any other (OK, Yes/No) its
// default button. So no question that offers a way out is repeated for ever.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvex {

enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MbIcon { None, Error, Warning, Information, Question };
// Answers, numbered as the Windows dialog results.
enum class MbResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
  std::string text;     // stored form: multi-line texts keep their "\n\r"
  std::string caption;
  MbButtons buttons = MbButtons::Ok;
  MbIcon icon = MbIcon::None;
  int defaultButton = 0;  // index of the default button among `buttons`
  void* owner = nullptr;  // the owning window, or none
};

using MessageBoxHandler = std::function<MbResult(const MessageBoxRequest&)>;

// Shows a box through the bound handler and returns the answer.
MbResult ShowMessageBox(const MessageBoxRequest& request);
MbResult ShowMessageBox(const std::string& text, const std::string& caption,
                        MbButtons buttons = MbButtons::Ok, MbIcon icon = MbIcon::None,
                        int defaultButton = 0, void* owner = nullptr);

// Binds a handler; an empty one restores the standard-error default. Returns the previous.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The answer of the default button of a request.
MbResult DefaultAnswer(const MessageBoxRequest& request);

// The answer an unattended box takes (see above).
MbResult UnattendedAnswer(const MessageBoxRequest& request);

// An unattended box: writes "caption: text" to standard error, returns UnattendedAnswer.
MbResult ShowOnStandardError(const MessageBoxRequest& request);

// Text for display: "\n\r" and "\r\n" become "\n".
std::string DisplayText(const std::string& stored);

// Test fake: binds itself while alive, records every request and answers from a
// script (the default button once the script is empty).
class FakeMessageBoxes {
 public:
  FakeMessageBoxes();
  ~FakeMessageBoxes();
  FakeMessageBoxes(const FakeMessageBoxes&) = delete;
  FakeMessageBoxes& operator=(const FakeMessageBoxes&) = delete;

  void Answer(MbResult result);  // queue one scripted answer
  std::vector<MessageBoxRequest> Requests() const;
  std::vector<std::string> Texts() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<MessageBoxRequest> requests_;
  std::deque<MbResult> answers_;
  MessageBoxHandler previous_;
  struct Link;
  std::shared_ptr<Link> link_;  // lets a handler copy still running elsewhere outlive the fake
};

}  // namespace korvex
