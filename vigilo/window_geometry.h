// Where the monitor window may be placed: a place and size from the settings file (or from the
// window at the end of a run) brought within what the screens can show.
#ifndef VIGILO_WINDOW_GEOMETRY_H
#define VIGILO_WINDOW_GEOMETRY_H

#include <QMargins>
#include <QRect>
#include <QSize>

namespace vigilo {

// How much of the window (pixels, from its top-left corner) stays on the desktop, so that it can
// still be grabbed and dragged back.
constexpr int kReachablePixels = 100;

// The window's place and size brought within desktop, the screens' available area. left, top are
// the place of the window's frame (title bar and borders) in desktop coordinates, width, height
// the size inside the frame, as the settings file keeps them; frame is the frame's width on each
// side (none before the window manager has framed the window).
//
// The size lies between minimum and the desktop's size less the frame (minimum wins on a desktop
// smaller than it), so that the whole framed window fits; the place is such that the frame's top
// edge lies on the desktop and at least kReachablePixels of the framed window lie on it across
// and down. A geometry that already satisfies this is returned unchanged. An empty desktop (no
// screen) bounds only the size from below.
QRect ShowableGeometry(int left, int top, int width, int height, QSize minimum, QRect desktop,
                       QMargins frame = QMargins());

}  // namespace vigilo

#endif
