// The platform's programming-error exception: raised when a program's own resources do not fit
// its code (a storyboard without the scene the code asks for, an outlet left unconnected), so
// that the application can end with one clear line instead of running on half set up.
//
//   throw NSInternalInconsistencyException("the scene \"MyVCid\" is missing");
#pragma once

#include <stdexcept>
#include <string>

class NSInternalInconsistencyException : public std::runtime_error {
public:
    explicit NSInternalInconsistencyException(const std::string& reason) : std::runtime_error(reason) {}
};
