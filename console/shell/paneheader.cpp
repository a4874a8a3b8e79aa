/*
 * Styles a caller's line edit as a pane header and fills it, keeping no state of its own.
 */
#include "console/shell/paneheader.h"

#include <QFont>
#include <QLineEdit>

namespace tavrel::console {

void setPaneHeader(QLineEdit *header, const QString &text)
{
    header->setReadOnly(true);
    header->setFocusPolicy(Qt::NoFocus);
    header->setFrame(false);
    header->setMinimumHeight(27);
    // Starts from the widget's own font, so attributes other than family, size and weight stay as
    // they were.
    QFont font = header->font();
    font.setFamily(QStringLiteral("Arial"));
    font.setPointSize(12);
    font.setBold(true);
    header->setFont(font);
    header->setStyleSheet(
        QStringLiteral("background-color: rgb(128, 128, 128); color: palette(base);"));
    header->setText(text);
    header->setAccessibleName(text.trimmed());
}

} // namespace tavrel::console
