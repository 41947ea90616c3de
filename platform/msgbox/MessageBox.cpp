/*
 * Sends each message box to one process-wide handler, or to standard error when none is bound or
 * the environment forces it. ShowMessageBox copies the handler under the service lock and calls
 * the copy after releasing it, so a handler may still be running after it was replaced. The test
 * fake swaps itself in and keeps the handler it displaced, so nested fakes must end in reverse
 * order of creation.
 */
#include "korvex/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korvex {
namespace {

struct Service {
  std::mutex mutex;
  MessageBoxHandler handler;
};

Service& TheService() {
  static Service* service = new Service;  // never destroyed: boxes may come during exit
  return *service;
}

bool ForcedToStderr() {
  // Read for each box, so a change applies to the next one. Only the exact word "stderr" forces;
  // an empty or other value leaves the handler in charge.
  const char* mode = std::getenv("KORVEX_MESSAGEBOX");
  return mode && std::strcmp(mode, "stderr") == 0;
}

// The order is part of the contract, since defaultButton indexes this list: index 2 of YesNoCancel
// is Cancel.
std::vector<MbResult> ButtonsOf(MbButtons buttons) {
  switch (buttons) {
    case MbButtons::Ok: return {MbResult::Ok};
    case MbButtons::OkCancel: return {MbResult::Ok, MbResult::Cancel};
    case MbButtons::YesNo: return {MbResult::Yes, MbResult::No};
    case MbButtons::YesNoCancel: return {MbResult::Yes, MbResult::No, MbResult::Cancel};
    case MbButtons::RetryCancel: return {MbResult::Retry, MbResult::Cancel};
    case MbButtons::AbortRetryIgnore: return {MbResult::Abort, MbResult::Retry, MbResult::Ignore};
  }
  // Reached by a number cast to MbButtons that names no enumerator. The list is thus never empty
  // and front() stays valid.
  return {MbResult::Ok};
}

}  // namespace

MbResult ShowMessageBox(const MessageBoxRequest& request) {
  if (ForcedToStderr()) return ShowOnStandardError(request);
  MessageBoxHandler handler;
  {
    Service& s = TheService();
    std::lock_guard lock(s.mutex);
    handler = s.handler;
  }
  if (!handler) return ShowOnStandardError(request);
  return handler(request);  // outside the lock: a box may show another box
}

MbResult ShowMessageBox(const std::string& text, const std::string& caption, MbButtons buttons,
                        MbIcon icon, int defaultButton, void* owner) {
  MessageBoxRequest r;
  r.text = text;
  r.caption = caption;
  r.buttons = buttons;
  r.icon = icon;
  r.defaultButton = defaultButton;
  r.owner = owner;
  return ShowMessageBox(r);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  Service& s = TheService();
  std::lock_guard lock(s.mutex);
  // The swap leaves the old handler in the parameter, which is then returned to the caller.
  std::swap(s.handler, handler);
  return handler;
}

MbResult DefaultAnswer(const MessageBoxRequest& request) {
  auto buttons = ButtonsOf(request.buttons);
  // An index outside the list means the first button: 3 with YesNoCancel is not below the size 3,
  // so the answer is Yes.
  if (request.defaultButton < 0 || static_cast<size_t>(request.defaultButton) >= buttons.size())
    return buttons.front();
  return buttons[static_cast<size_t>(request.defaultButton)];
}

MbResult ShowOnStandardError(const MessageBoxRequest& request) {
  static std::mutex out;
  std::lock_guard lock(out);
  // Built as a whole and written in one call under the lock, so boxes from several threads do not
  // mix their lines.
  std::string line = request.caption + ": " + DisplayText(request.text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return UnattendedAnswer(request);
}

MbResult UnattendedAnswer(const MessageBoxRequest& request) {
  switch (request.buttons) {
    case MbButtons::OkCancel:
    case MbButtons::YesNoCancel:
    case MbButtons::RetryCancel: return MbResult::Cancel;
    case MbButtons::AbortRetryIgnore: return MbResult::Abort;
    case MbButtons::Ok:
    case MbButtons::YesNo: break;
  }
  return DefaultAnswer(request);
}

std::string DisplayText(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    char c = stored[i];
    // Pairs are consumed from the left, so "a\n\r\n\rb" becomes "a\n\nb". Two equal characters are
    // not a pair and both stay.
    if (i + 1 < stored.size() && ((c == '\n' && stored[i + 1] == '\r') ||
                                  (c == '\r' && stored[i + 1] == '\n'))) {
      out += '\n';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Shared by the fake and each copy of its handler. The pointer becomes null once the fake is gone.
struct FakeMessageBoxes::Link {
  std::mutex mutex;
  FakeMessageBoxes* fake = nullptr;
};

FakeMessageBoxes::FakeMessageBoxes() : link_(std::make_shared<Link>()) {
  // Set before binding, because another thread may show a box as soon as the handler is in place.
  link_->fake = this;
  previous_ = SetMessageBoxHandler([link = link_](const MessageBoxRequest& request) {
    // Held until the answer is ready, which makes the destructor wait for a box in progress. The
    // lock order is this mutex first, then mutex_.
    std::lock_guard hold(link->mutex);
    FakeMessageBoxes* self = link->fake;
    if (!self) return DefaultAnswer(request);  // gone while this box was on its way
    std::lock_guard lock(self->mutex_);
    self->requests_.push_back(request);
    if (self->answers_.empty()) return DefaultAnswer(request);
    MbResult answer = self->answers_.front();
    self->answers_.pop_front();
    return answer;
  });
}

FakeMessageBoxes::~FakeMessageBoxes() {
  // Unbinding comes first so new boxes go elsewhere; taking the link's mutex then waits out a
  // running one before the members are destroyed.
  SetMessageBoxHandler(std::move(previous_));
  std::lock_guard hold(link_->mutex);
  link_->fake = nullptr;
}

void FakeMessageBoxes::Answer(MbResult result) {
  std::lock_guard lock(mutex_);
  answers_.push_back(result);
}

std::vector<MessageBoxRequest> FakeMessageBoxes::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> FakeMessageBoxes::Texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (auto& r : requests_) texts.push_back(r.text);
  return texts;
}

void FakeMessageBoxes::Clear() {
  std::lock_guard lock(mutex_);
  // Scripted answers not yet used stay queued.
  requests_.clear();
}

}  // namespace korvex
