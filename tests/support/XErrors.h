#pragma once

#include <cstdlib>
#include <dlfcn.h>

/**
    Plain Xvfb runs no window manager, so some window-state atoms that the framework
    names do not exist, and X reports an error for them. The standalone application
    and hosts ignore such errors; a test program that shows a window must do the same,
    or Xlib's default handler ends it.

    Header only: the host test, which links no shared test code, uses it too.
    Main thread, before any window is shown.
*/
struct XErrors
{
    static void ignore()
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        if (std::getenv ("DISPLAY") == nullptr)
            return;

        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW))
            if (auto setHandler = (SetHandler) dlsym (x11, "XSetErrorHandler"))
                setHandler ([] (void*, void*) { return 0; });
    }
};
