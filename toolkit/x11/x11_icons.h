// The message box's 32 by 32 icons, drawn by us: X has no stock icons.
#pragma once

#include "../Types.h"

namespace tk::x11 {

// Built once; the same object for the whole run, so its upload is cached.
const TBitmap& InformationIcon();
const TBitmap& ErrorIcon();

} // namespace tk::x11
