// Before Xlib's headers, whose None and Bool macros would break it.
#include <gtest/gtest.h>

#include "toolkit/x11/x11_platform.h"

#include <fontconfig/fontconfig.h>
#include <poll.h>

namespace tk::x11 {
namespace {

// The loop waits on the cache's descriptor beside the connection while
// fontconfig loads, and paints once it is loaded: the thread must make it
// readable when it is done, or the first paint waits for the next event.
TEST(FontCacheTest, TellsTheLoopWhenFontconfigIsLoaded) {
    {
        FontCache fonts(nullptr, 0);
        EXPECT_FALSE(fonts.Loading()) << "nothing loads before it is started";
        fonts.StartConfiguration();
        ASSERT_GE(fonts.LoadedFd(), 0);
        pollfd loaded{fonts.LoadedFd(), POLLIN, 0};
        ASSERT_EQ(poll(&loaded, 1, 30000), 1) << "the thread did not say it was done";
        EXPECT_FALSE(fonts.Loading());
    }
    // What fontconfig keeps until the program ends would read as a leak.
    FcFini();
}

} // namespace
} // namespace tk::x11
