#pragma once
// What a step that may fail gives back: success, or the reason a person can read why not.

#include <string>
#include <utility>

class [[nodiscard]] Outcome {
 public:
  static Outcome success() { return Outcome(); }
  static Outcome failure(std::string reason) { return Outcome(std::move(reason), true); }

  explicit operator bool() const { return !failed_; }
  // Why it failed; empty on success.
  const std::string& reason() const { return reason_; }

 private:
  Outcome() = default;
  Outcome(std::string reason, bool failed) : reason_(std::move(reason)), failed_(failed) {}

  std::string reason_;
  bool failed_ = false;
};
