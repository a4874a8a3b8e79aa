/*
 * Holds a week as 168 on/off cells, converts them to and from seven day masks, and draws and edits
 * them. A left click and the Space key take the same path: press() on the grid moves the anchor,
 * then released() applies the toggle rule, repaints and emits the new masks. Loading masks with
 * showMasks() emits nothing, so filling the grid from a record is not mistaken for an edit.
 * Painting, hit testing and the size hint all rest on cellRect(), so a change of geometry belongs
 * there.
 */
#include "console/file_editors/hourgrid.h"

#include "common/filetestschedule.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>

namespace tavrel::console {

// --- HourGrid --------------------------------------------------------------------------------

void HourGrid::paint(const WeekMasks &masks)
{
    for (int d = 0; d < Days; ++d) {
        for (int h = 0; h < Hours; ++h)
            m_on.set(size_t(cell(d, h)), monitoringMaskCovers(masks[size_t(d)], h));
    }
}

WeekMasks HourGrid::masks() const
{
    // The masks start at zero and take bits 0 to 23 only, so other bits of a mask given to paint()
    // do not come back. Hours 8 and 9 on give 256 + 512 = 768.
    WeekMasks m{};
    for (int d = 0; d < Days; ++d) {
        for (int h = 0; h < Hours; ++h) {
            if (isOn(cell(d, h)))
                m[size_t(d)] |= qint32(1) << h;
        }
    }
    return m;
}

void HourGrid::setAll(bool on)
{
    if (on)
        m_on.set();
    else
        m_on.reset();
}

// Nothing toggles yet; a press only moves the anchor along. Pressing cell 30 and then 56 leaves 30
// as the anchor, and pressing one cell twice makes it its own anchor. Before the first press both
// are cell 0, so a first Shift+click spans from Monday 00:00.
void HourGrid::press(int c)
{
    m_previous = m_current;
    m_current = c;
}

void HourGrid::release(int c, bool shiftOnly)
{
    // A Shift+click on the anchor itself must be handled here: the rectangle would be that one
    // cell, which the loop below leaves out, and nothing would change.
    if (!shiftOnly || c == m_previous) {
        toggle(c);
        return;
    }
    // The rectangle the anchor and the cell span, whichever corner each one is.
    const int d0 = std::min(m_previous / Hours, c / Hours);
    const int d1 = std::max(m_previous / Hours, c / Hours);
    const int h0 = std::min(m_previous % Hours, c % Hours);
    const int h1 = std::max(m_previous % Hours, c % Hours);
    // Cells are flipped, not set, so a mixed rectangle comes out inverted. With the anchor at 26
    // (Tuesday 02:00) and c at 52 (Wednesday 04:00), days 1 to 2 and hours 2 to 4 make six cells,
    // of which five flip.
    for (int d = d0; d <= d1; ++d) {
        for (int h = h0; h <= h1; ++h) {
            if (cell(d, h) != m_previous)
                toggle(cell(d, h));
        }
    }
}

// --- HourGridWidget --------------------------------------------------------------------------

namespace {

const QColor ActiveColor(0, 192, 0);

QString dayName(int day)
{
    // Monday is day 1 of the week for QLocale.
    return QLocale::c().dayName(day + 1, QLocale::ShortFormat);
}

} // namespace

HourGridWidget::HourGridWidget(QWidget *parent) : QWidget(parent)
{
    // Strong focus lets both Tab and a click bring the keyboard here; without it the arrow keys
    // and Space would not reach the grid.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Monitoring Time"));
    describeFocusCell();
}

void HourGridWidget::showMasks(const WeekMasks &masks)
{
    // Only the cells change. The anchor and the focused cell stay where they were, even when
    // another record is shown.
    m_grid.paint(masks);
    describeFocusCell();
    update();
}

void HourGridWidget::setAll(bool on)
{
    m_grid.setAll(on);
    describeFocusCell();
    update();
    emit masksEdited(m_grid.masks());
}

// Measured from the widest day name in the current font, so the cells move right with a larger
// font; the 8 pixels are the gap before the first cell.
int HourGridWidget::labelWidth() const
{
    int w = 0;
    for (int d = 0; d < HourGrid::Days; ++d)
        w = std::max(w, fontMetrics().horizontalAdvance(dayName(d)));
    return w + 8;
}

int HourGridWidget::headerHeight() const
{
    return fontMetrics().height() + 6; // hour numbers and their tick lines
}

// The index splits into a column by remainder and a row by division: cell 30 is column 6 of row 1,
// Tuesday 06:00.
QRect HourGridWidget::cellRect(int c) const
{
    // Narrow columns (the hours need no text of their own) keep the grid within the pane's width.
    const int w = std::max(10, fontMetrics().horizontalAdvance(QLatin1Char('0')) + 3);
    const int h = fontMetrics().height() + 1;
    return QRect(labelWidth() + (c % HourGrid::Hours) * w,
                 headerHeight() + (c / HourGrid::Hours) * h, w, h);
}

int HourGridWidget::cellAt(const QPoint &pos) const
{
    const QRect first = cellRect(0);
    // This test has to come before the divisions, which round towards zero: with cells 10 pixels
    // wide, a point 3 pixels left of the grid would give -3 / 10 = 0 and count as hour 0.
    if (pos.x() < first.left() || pos.y() < first.top())
        return -1;
    const int hour = (pos.x() - first.left()) / first.width();
    const int day = (pos.y() - first.top()) / first.height();
    if (hour >= HourGrid::Hours || day >= HourGrid::Days)
        return -1;
    return HourGrid::cell(day, hour);
}

QSize HourGridWidget::sizeHint() const
{
    // The number 24 is centred on the right edge of the last column, so half its width sticks out
    // and needs room.
    const QRect last = cellRect(HourGrid::Cells - 1);
    return QSize(last.right() + fontMetrics().horizontalAdvance(QStringLiteral("24")) / 2 + 2,
                 last.bottom() + 2);
}

QSize HourGridWidget::minimumSizeHint() const
{
    return sizeHint();
}

void HourGridWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool enabled = isEnabled();
    const QPalette &pal = palette();
    const QColor text = pal.color(enabled ? QPalette::Active : QPalette::Disabled,
                                  QPalette::WindowText);
    const QColor off = pal.color(QPalette::Button);
    const QColor on = enabled ? ActiveColor : ActiveColor.lighter(160);
    const QColor border = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Mid);

    p.setPen(text);
    for (int d = 0; d < HourGrid::Days; ++d) {
        const QRect r = cellRect(HourGrid::cell(d, 0));
        p.drawText(QRect(0, r.top(), labelWidth() - 4, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, dayName(d));
    }
    // Hour numbers over the left edges of hours 0, 6, 12 and 18, and 24 at the right end.
    const QRect first = cellRect(0);
    for (int h = 0; h <= HourGrid::Hours; h += 6) {
        const int x = first.left() + h * first.width();
        const QString n = QString::number(h);
        const int tw = fontMetrics().horizontalAdvance(n);
        p.drawText(QRect(x - tw / 2 - 1, 0, tw + 2, fontMetrics().height()), Qt::AlignCenter, n);
        p.drawLine(x, fontMetrics().height() + 1, x, first.top() - 1);
    }

    for (int c = 0; c < HourGrid::Cells; ++c) {
        const QRect r = cellRect(c);
        p.fillRect(r, m_grid.isOn(c) ? on : off);
        p.setPen(border);
        // A one-pixel outline is drawn one pixel beyond a rectangle's width and height. Taking 1
        // off each keeps the border inside its own cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = cellRect(m_focusCell).adjusted(1, 1, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

void HourGridWidget::mousePressEvent(QMouseEvent *event)
{
    const int c = cellAt(event->position().toPoint());
    // A second button pressed while a press is still waiting is ignored, so the pressed cell and
    // the anchor remain those of the first.
    if (c < 0 || m_pressed >= 0)
        return;
    m_pressed = c;
    // Other buttons move the focus cell too, but leave the anchor alone.
    if (event->button() == Qt::LeftButton)
        m_grid.press(c);
    m_focusCell = c;
    describeFocusCell();
    update();
}

void HourGridWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // The release belongs to the cell that was pressed, wherever the mouse is now.
    if (m_pressed < 0)
        return;
    const int c = m_pressed;
    // Cleared before released() emits, so a slot that runs from the signal finds no press pending.
    m_pressed = -1;
    released(c, event->button(), event->modifiers());
}

void HourGridWidget::released(int c, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is dropped first, as it says nothing about what else is held. Ctrl+Shift is
    // not Shift alone and toggles the single cell.
    if (button == Qt::LeftButton)
        m_grid.release(c, (modifiers & ~Qt::KeypadModifier) == Qt::ShiftModifier);
    describeFocusCell();
    update();
    emit masksEdited(m_grid.masks());
}

void HourGridWidget::keyPressEvent(QKeyEvent *event)
{
    // The keyboard works as the mouse does on the focused cell: Space clicks it, Shift+Space
    // Shift+clicks it; the arrows move the focus.
    int day = m_focusCell / HourGrid::Hours;
    int hour = m_focusCell % HourGrid::Hours;
    switch (event->key()) {
    case Qt::Key_Left:
        hour = std::max(0, hour - 1);
        break;
    case Qt::Key_Right:
        hour = std::min(HourGrid::Hours - 1, hour + 1);
        break;
    case Qt::Key_Up:
        day = std::max(0, day - 1);
        break;
    case Qt::Key_Down:
        day = std::min(HourGrid::Days - 1, day + 1);
        break;
    case Qt::Key_Space:
        // Press and release follow at once, so Space moves the anchor just as a click does and a
        // later Shift+Space spans from this cell.
        m_grid.press(m_focusCell);
        released(m_focusCell, Qt::LeftButton, event->modifiers());
        return;
    default:
        // Keys the grid has no use for go to the base class, which leaves them for the parent to
        // handle.
        QWidget::keyPressEvent(event);
        return;
    }
    m_focusCell = HourGrid::cell(day, hour);
    describeFocusCell();
    update();
}

void HourGridWidget::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void HourGridWidget::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void HourGridWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A widget disabled in the middle of a click gets no release. A press left waiting would make
    // mousePressEvent() refuse later presses.
    if (event->type() == QEvent::EnabledChange)
        m_pressed = -1;
}

// Gives screen readers the focused cell in words, for instance "Tue 06:00 on" for cell 30. It must
// be called after any change of the focus cell or of the cells' state, or the description goes
// stale.
void HourGridWidget::describeFocusCell()
{
    const int day = m_focusCell / HourGrid::Hours;
    const int hour = m_focusCell % HourGrid::Hours;
    setAccessibleDescription(
        QStringLiteral("%1 %2:00 %3")
            .arg(dayName(day))
            .arg(hour, 2, 10, QLatin1Char('0'))
            .arg(m_grid.isOn(m_focusCell) ? QStringLiteral("on") : QStringLiteral("off")));
}

} // namespace tavrel::console
