#pragma once
// An environment variable set, or unset, for one scope.

#include <cstdlib>
#include <optional>
#include <string>

// Sets name for the scope, or unsets it (nullopt); the old value comes back.
class TEnvValue {
 public:
  TEnvValue(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~TEnvValue() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  TEnvValue(const TEnvValue&) = delete;
  TEnvValue& operator=(const TEnvValue&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};
