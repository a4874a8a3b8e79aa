#pragma once
// A focus ring for the inputs the style shows no focus on: lists, tables and trees (an empty one
// draws nothing for its focus) and read-only texts (which have no cursor). One frame follows the
// keyboard focus through every window of the program and is drawn round such an input while it
// has the focus, once the keyboard has moved the focus in its window, as the style draws the
// focus of buttons and tabs.

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace tavrel::console {

class FocusRing : public QObject {
    Q_OBJECT
public:
    explicit FocusRing(QObject *parent = nullptr);
    ~FocusRing() override;

private:
    void follow(QWidget *now);

    QPointer<QFocusFrame> m_frame;
};

} // namespace tavrel::console
