// The kind of any caught exception, by the same rule as MessageOf (core/error.h):
// the standard library's exhausted memory (std::bad_alloc, std::length_error)
// is out of memory, a core::Error keeps its own kind, anything else is general.
#pragma once

#include <exception>

#include "core/error.h"

namespace core {

ErrorKind KindOf(const std::exception& e);

}  // namespace core
