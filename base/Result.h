#pragma once

// What a step that can fail hands back: that it worked (with its value), or why it did not, in
// one line a user can read. Both types are [[nodiscard]], so a caller cannot drop a failure by
// forgetting to look.
//
// The rule: a step returns a Result (or an Outcome) where a user is to be told why it failed;
// std::optional where having nothing is an ordinary answer (no cache file, no such face). A
// failure handed up goes whole, reason and error number: `if (!x.Ok()) return x.Why();`.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace yokudeki {

// Why a step failed; converts to either result type, so `return Failure{why};` fits both.
struct Failure {
  std::string why;
  int code = 0;  // the system's error number, where the system said why; else 0
};

// The result of a step that has no value to give.
class [[nodiscard]] Outcome {
 public:
  Outcome() = default;  // it worked
  Outcome(Failure failure) : error_(std::move(failure.why)), code_(failure.code), failed_(true) {}

  bool Ok() const { return !failed_; }
  // Why it failed; empty when it worked.
  const std::string& Error() const { return error_; }
  // The system's error number, where the system said why; else 0.
  int Code() const { return code_; }
  // The failure, whole, to hand on.
  Failure Why() const { return Failure{error_, code_}; }

 private:
  std::string error_;
  int code_ = 0;
  bool failed_ = false;
};

// The result of a step that gives a value when it works.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure)
      : state_(std::in_place_index<1>, std::move(failure.why)), code_(failure.code) {}

  bool Ok() const { return state_.index() == 0; }
  // Why it failed; empty when it worked.
  const std::string& Error() const {
    static const std::string kNone;
    return Ok() ? kNone : std::get<1>(state_);
  }
  // The system's error number, where the system said why; else 0.
  int Code() const { return code_; }
  // The failure, whole, to hand on; only when it failed.
  Failure Why() const { return Failure{Error(), code_}; }
  // The value; only when it worked.
  const T& Value() const& {
    assert(Ok());
    return std::get<0>(state_);
  }
  T& Value() & {
    assert(Ok());
    return std::get<0>(state_);
  }
  const T& operator*() const& { return Value(); }
  const T* operator->() const { return &Value(); }

 private:
  std::variant<T, std::string> state_;
  int code_ = 0;
};

}  // namespace yokudeki
