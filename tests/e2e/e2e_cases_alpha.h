// The cases that read the ruler's own alpha (e2e_cases_alpha.cpp), for a
// session where a compositor blends windows by it: sway through Xwayland.
#pragma once

#include "e2e_ruler.h"

namespace e2e {

// cases with "window-alpha", "see-through" and "compositor-comes-and-goes"
// added.
CaseTable WithAlphaCases(const CaseTable& cases);

} // namespace e2e
