// Where the monitor window may be placed: a saved place and size brought within the screens.
#include "window_geometry.h"

#include <algorithm>

namespace vigilo {

namespace {

// value held to lowest .. highest; a range that is empty gives lowest.
int Hold(int value, int lowest, int highest)
{
    return std::max(lowest, std::min(value, highest));
}

}  // namespace

QRect ShowableGeometry(int left, int top, int width, int height, QSize minimum, QRect desktop, QMargins frame)
{
    if (desktop.isEmpty())
        return QRect(left, top, std::max(width, minimum.width()), std::max(height, minimum.height()));
    // The bounds stay far from the limits of int: the desktop, the frame and the size are
    // screen-sized (a frame is at most the desktop's size, as a window manager draws it).
    frame = QMargins(Hold(frame.left(), 0, desktop.width()), Hold(frame.top(), 0, desktop.height()),
                     Hold(frame.right(), 0, desktop.width()), Hold(frame.bottom(), 0, desktop.height()));
    const int frameAcross = frame.left() + frame.right();
    const int frameDown = frame.top() + frame.bottom();
    width = Hold(width, minimum.width(), std::max(minimum.width(), desktop.width() - frameAcross));
    height = Hold(height, minimum.height(), std::max(minimum.height(), desktop.height() - frameDown));
    const int reachableAcross = std::min(kReachablePixels, width + frameAcross);
    const int reachableDown = std::min(kReachablePixels, height + frameDown);
    left = Hold(left, desktop.left() - (width + frameAcross) + reachableAcross,
                desktop.right() + 1 - reachableAcross);
    top = Hold(top, desktop.top(), desktop.bottom() + 1 - reachableDown);
    return QRect(left, top, width, height);
}

}  // namespace vigilo
