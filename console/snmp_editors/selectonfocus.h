#pragma once
// Editable boxes of the SNMP test editors and their dialogs select their whole text when they
// receive the focus, so that typing replaces it.

class QWidget;

namespace tavrel::console::snmp {

// Makes `box` (a QLineEdit or QPlainTextEdit) select its whole text whenever it gets the focus,
// by mouse as well as by keyboard.
void selectAllOnFocus(QWidget *box);

} // namespace tavrel::console::snmp
