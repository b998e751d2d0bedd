// An error object, as host calls and platform operations hand them back through an out-argument.
// A call that fails stores a new error through `error` when `error` is not null:
//
//   bool ok = device->newRenderPipelineStateWithDescriptor(desc, &error);
//   if (!ok) puts(error->localizedDescription().c_str());
//
// An error may carry no domain, no code and no description at all (the platform's "unknown"
// error); `localizedDescription()` then answers a generic text, as the platform does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class NSError {
public:
    NSError() = default;
    NSError(std::string domain, int64_t code, std::optional<std::string> description = std::nullopt)
        : domain_(std::move(domain)), code_(code), description_(std::move(description)) {}

    // An error in our own domain whose description says what failed.
    static std::shared_ptr<NSError> withDescription(std::string description, int64_t code = -1);

    const std::string& domain() const { return domain_; }
    int64_t code() const { return code_; }
    bool hasDescription() const { return description_.has_value(); }
    // The description, or "The operation couldn't be completed." when there is none.
    std::string localizedDescription() const;
    // The error as the platform prints it: Error Domain=<domain> Code=<code> "<localized description>".
    std::string description() const;

private:
    std::string domain_;
    int64_t code_ = 0;
    std::optional<std::string> description_;
};

using NSErrorPtr = std::shared_ptr<NSError>;

// Stores `value` through `error` when the caller asked for the error.
inline void NSSetError(NSErrorPtr* error, NSErrorPtr value) {
    if (error) *error = std::move(value);
}
