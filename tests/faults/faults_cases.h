// The fault cases, each run against a fresh start of the program.
#pragma once

#include "e2e/e2e_ruler.h"

namespace faults {

const e2e::CaseTable& Cases();

} // namespace faults
