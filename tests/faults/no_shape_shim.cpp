// Preloaded into the program for the no-SHAPE case: the extension's query
// answers no, as on a server without it. Xvfb cannot switch SHAPE off
// ("can not be disabled"), so the program is made to see it missing.
#include <X11/Xlib.h>

extern "C" Bool XShapeQueryExtension(Display*, int*, int*) {
    return False;
}
