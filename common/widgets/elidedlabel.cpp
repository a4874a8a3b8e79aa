/*
 * Paints a label's text cut to the width at hand while text() keeps the whole. The tool tip
 * depends on both text and width, so setText and resizeEvent each refresh it through
 * updateToolTip.
 */
#include "common/widgets/elidedlabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace tavrel::widgets {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setText(const QString &text)
{
    QLabel::setText(text);
    updateToolTip();
    // The size hint follows the text, so the layout has to ask again.
    updateGeometry();
}

bool ElidedLabel::isElided() const
{
    // Measures against the same width that paintEvent cuts to, so the tool tip and the painted "…"
    // agree.
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The 2 extra pixels keep a label at its hinted width from counting as elided.
    return QSize(fontMetrics().horizontalAdvance(text()) + 2 * margin() + m.left() + m.right() + 2,
                 QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().averageCharWidth() * 6 + m.left() + m.right(),
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawFrame(&p);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&p, r, int(alignment()), option.palette, isEnabled(), shown,
                          foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    setToolTip(isElided() ? text() : QString());
}

} // namespace tavrel::widgets
