#pragma once
// Names for assistive technology where no label stands beside an input.

#include <QString>

class QWidget;

namespace tavrel::widgets {

// Gives `input` the accessible name `name`. A combo box hands the desktop's accessibility
// bridge (AT-SPI) its current entry as its name and is named only by the label it is the buddy
// of ("labelled by"); so a combo box without such a label also gets one of its own, never
// shown, carrying `name`.
void setAccessibleNameOf(QWidget *input, const QString &name);

} // namespace tavrel::widgets
