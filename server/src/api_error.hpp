#pragma once

#include <stdexcept>
#include <string>

namespace velmora::server {

// A failure that reaches the caller as the envelope {success: false, message} with `status`.
// `message` is shown to the user unchanged, so it is always Chinese and never carries a secret.
class ApiError : public std::runtime_error {
 public:
  ApiError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

inline ApiError bad_request(const std::string& message) { return ApiError(400, message); }

}  // namespace velmora::server
