/*
 * Centres a window on the full area of the primary screen, and leaves it where it is when there is
 * no screen.
 */
#include "common/widgets/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tavrel::widgets {

void centreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window->move(area.x() + (area.width() - window->width()) / 2,
                     area.y() + (area.height() - window->height()) / 2);
    }
}

} // namespace tavrel::widgets
