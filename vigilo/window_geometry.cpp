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

QRect ShowableGeometry(int left, int top, int width, int height, QSize minimum, QRect desktop)
{
    if (desktop.isEmpty())
        return QRect(left, top, std::max(width, minimum.width()), std::max(height, minimum.height()));
    width = Hold(width, minimum.width(), std::max(minimum.width(), desktop.width()));
    height = Hold(height, minimum.height(), std::max(minimum.height(), desktop.height()));
    // The bounds stay far from the limits of int: the desktop and the size are screen-sized.
    const int reachableAcross = std::min(kReachablePixels, width);
    const int reachableDown = std::min(kReachablePixels, height);
    left = Hold(left, desktop.left() - width + reachableAcross, desktop.right() + 1 - reachableAcross);
    top = Hold(top, desktop.top(), desktop.bottom() + 1 - reachableDown);
    return QRect(left, top, width, height);
}

}  // namespace vigilo
