#include "Foundation/NSError.h"

namespace {
// The domain of the errors that our own platform code makes.
constexpr const char* kOwnDomain = "QWErrorDomain";
}  // namespace

std::shared_ptr<NSError> NSError::withDescription(std::string description, int64_t code) {
    return std::make_shared<NSError>(kOwnDomain, code, std::move(description));
}

std::string NSError::localizedDescription() const {
    if (description_) return *description_;
    return "The operation couldn't be completed.";
}

std::string NSError::description() const {
    return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() + "\"";
}
