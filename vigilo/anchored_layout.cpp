// Keeps controls at their designed places as their container is resized.
#include "vigilo/anchored_layout.h"

#include <QWidget>

namespace vigilo {

void AnchoredLayout::Add(QWidget *widget, const QRect &designed, int anchors, const QSize &parentDesignSize)
{
    items_.push_back({widget, designed, anchors, parentDesignSize});
    widget->setGeometry(designed);
}

void AnchoredLayout::Apply() const
{
    for (const Item &item : items_) {
        // Offsets are taken from the parent's size now, so Apply must run after the parent has
        // been resized.
        const QSize now = item.widget->parentWidget()->size();
        const int dx = now.width() - item.parentDesignSize.width();
        const int dy = now.height() - item.parentDesignSize.height();
        QRect r = item.designed;
        // Anchored to both edges the length takes the change; to the far edge only, the start
        // moves; otherwise the designed place stays. Example: x=10, w=100 in a 400-wide parent
        // grown to 500: left and right give w=200, right only gives x=110.
        const auto follow = [](int &start, int &length, int delta, bool nearEdge, bool farEdge) {
            if (nearEdge && farEdge)
                length += delta;
            else if (farEdge)
                start += delta;
        };
        int x = r.x(), y = r.y(), w = r.width(), h = r.height();
        follow(x, w, dx, item.anchors & AnchorLeft, item.anchors & AnchorRight);
        follow(y, h, dy, item.anchors & AnchorTop, item.anchors & AnchorBottom);
        // Shrinking below the design can make a stretched length negative; it is held at 0.
        item.widget->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
    }
}

}  // namespace vigilo
