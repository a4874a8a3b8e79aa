#pragma once
// The header across the top of every pane (`txtHeader`): a read-only line, never focused, bold
// white text on a grey bar. Its text starts with two blanks of margin; assistive technology
// reads it without them.

#include <QString>

class QLineEdit;

namespace tavrel::console {

// Gives `header` the pane header's look and shows `text` in it.
void setPaneHeader(QLineEdit *header, const QString &text);

} // namespace tavrel::console
