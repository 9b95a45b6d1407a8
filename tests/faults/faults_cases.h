// The fault cases, each run against a fresh start of the program.
#pragma once

#include "e2e/e2e_ruler.h"

namespace faults {

using Case = void (*)(const e2e::Options& options);
Case FindCase(const std::string& name);

} // namespace faults
