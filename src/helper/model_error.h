#pragma once

#include <stdexcept>
#include <string>

// Thrown by a strict record reader when a field has the wrong type.
class ModelTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
