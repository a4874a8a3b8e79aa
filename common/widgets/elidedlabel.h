#pragma once
// A one-line label that can be narrower than its text: a text wider than the label is shown
// cut short with "…", and whole in the label's tool tip. Its text stays whole for everyone who
// reads it (text(), assistive technology), only the painting is cut. It asks for its whole text
// and needs a few characters; a layout that gives it the width left over (an Ignored size
// policy) never widens its window for it.

#include <QLabel>

namespace tavrel::widgets {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // Hides QLabel::setText, which is not virtual: set the text through this class.
    void setText(const QString &text);
    // Whether the text is shown cut short.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();
};

} // namespace tavrel::widgets
