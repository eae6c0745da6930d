// Keeps controls at their designed places as their container grows or shrinks: a control
// anchored to an edge keeps its distance to that edge; anchored to both opposite edges it
// stretches.
#ifndef VIGILO_ANCHORED_LAYOUT_H
#define VIGILO_ANCHORED_LAYOUT_H

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

namespace vigilo {

enum Anchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };
constexpr int AnchorAll = AnchorLeft | AnchorTop | AnchorRight | AnchorBottom;

class AnchoredLayout {
public:
    // Places widget at designed (in its parent, designed at parentDesignSize) and records how it
    // follows its parent's size.
    void Add(QWidget *widget, const QRect &designed, int anchors, const QSize &parentDesignSize);
    // Moves and sizes every widget for its parent's current size, in the order they were added
    // (so a container is placed before its children).
    void Apply() const;

private:
    struct Item {
        QWidget *widget;
        QRect designed;
        int anchors;
        QSize parentDesignSize;
    };
    std::vector<Item> items_;
};

}  // namespace vigilo

#endif
