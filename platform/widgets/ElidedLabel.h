#pragma once
#include <QLabel>

// A one-line label that ends in "…" where its text is wider than the room it
// has, the whole text then in its tool tip. For status lines of hints, which
// must not set a window's least width.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
