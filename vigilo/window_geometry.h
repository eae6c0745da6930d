// Where the monitor window may be placed: a place and size from the settings file (or from the
// window at the end of a run) brought within what the screens can show.
#ifndef VIGILO_WINDOW_GEOMETRY_H
#define VIGILO_WINDOW_GEOMETRY_H

#include <QRect>
#include <QSize>

namespace vigilo {

// How much of the window (pixels, from its top-left corner) stays on the desktop, so that it can
// still be grabbed and dragged back.
constexpr int kReachablePixels = 100;

// The window's place and size (left, top in desktop coordinates; width, height in pixels) brought
// within desktop, the screens' available area: the size between minimum and the desktop's size
// (minimum wins on a desktop smaller than it); the place so that the window's top edge lies on the
// desktop and at least kReachablePixels of the window lie on it across and down. A geometry that
// already satisfies this is returned unchanged. An empty desktop (no screen) bounds only the size
// from below.
QRect ShowableGeometry(int left, int top, int width, int height, QSize minimum, QRect desktop);

}  // namespace vigilo

#endif
