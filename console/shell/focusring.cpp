#include "console/shell/focusring.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusFrame>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tavrel::console {

namespace {

// Whether `w` gets the ring while it has the keyboard focus.
bool needsRing(const QWidget *w)
{
    if (qobject_cast<const QAbstractItemView *>(w))
        return true;
    if (const auto *t = qobject_cast<const QPlainTextEdit *>(w))
        return t->isReadOnly();
    if (const auto *t = qobject_cast<const QTextEdit *>(w))
        return t->isReadOnly();
    return false;
}

} // namespace

FocusRing::FocusRing(QObject *parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { follow(now); });
}

FocusRing::~FocusRing()
{
    delete m_frame;
}

void FocusRing::follow(QWidget *now)
{
    const bool ring = now && !now->isWindow() && needsRing(now)
                      && now->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    if (!ring) {
        if (m_frame)
            m_frame->setWidget(nullptr);
        return;
    }
    // The frame lives beside the input, in its parent, and goes with it.
    if (!m_frame)
        m_frame = new QFocusFrame;
    m_frame->setWidget(now);
}

} // namespace tavrel::console
