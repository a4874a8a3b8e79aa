#pragma once
// The weekly hour grid of the file-test editors: 7 days (Monday first) by 24 hours, each cell on
// when its hour is in the day's monitoring mask. HourGrid is the grid's state and its mouse
// rules; HourGridWidget paints it and turns mouse and keyboard input into those rules.
//
// A left press makes the pressed cell current and the cell current before it the anchor. Its
// release toggles the cell; with Shift alone held, it toggles the rectangle the anchor and the
// cell span instead, all but the anchor itself (which its own click toggled already). The
// masks are painted and read back exactly as the service's schedule reads a mask
// (monitoringMaskCovers), so what the grid shows is what the service runs.

#include <QWidget>
#include <QtGlobal>

#include <array>
#include <bitset>

namespace tavrel::console {

using WeekMasks = std::array<qint32, 7>; // Monday .. Sunday

class HourGrid {
public:
    static constexpr int Days = 7;
    static constexpr int Hours = 24;
    static constexpr int Cells = Days * Hours;
    static int cell(int day, int hour) { return day * Hours + hour; }

    // Shows the masks: cell (d, h) is on when mask d covers hour h.
    void paint(const WeekMasks &masks);
    // The masks the cells make: bit h of day d for every cell that is on.
    WeekMasks masks() const;

    bool isOn(int cell) const { return m_on.test(size_t(cell)); }
    void setAll(bool on);

    // A press of the left button on `cell`.
    void press(int cell);
    // The release of a left press on `cell` (the cell pressed). `shiftOnly`: Shift and no other
    // modifier was held.
    void release(int cell, bool shiftOnly);

    int current() const { return m_current; }
    int anchor() const { return m_previous; }

private:
    void toggle(int cell) { m_on.flip(size_t(cell)); }

    std::bitset<Cells> m_on;
    int m_current = 0;
    int m_previous = 0;
};

class HourGridWidget : public QWidget {
    Q_OBJECT
public:
    explicit HourGridWidget(QWidget *parent = nullptr);

    HourGrid &grid() { return m_grid; }
    const HourGrid &grid() const { return m_grid; }
    // Shows stored masks (a record load): no edit.
    void showMasks(const WeekMasks &masks);
    // "Select All" and "Clear All".
    void setAll(bool on);

    // The rectangle of a cell, in the widget's coordinates.
    QRect cellRect(int cell) const;
    // The cell at a point; -1 outside the cells.
    int cellAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A release, Select All or Clear All rewrote the masks (an edit, whatever changed).
    void masksEdited(const tavrel::console::WeekMasks &masks);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void released(int cell, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void describeFocusCell();
    int labelWidth() const;
    int headerHeight() const;

    HourGrid m_grid;
    int m_pressed = -1;  // the cell whose press waits for its release
    int m_focusCell = 0; // the cell the keyboard works on
};

} // namespace tavrel::console
