#pragma once
// The rules of the SNMP test editors that need no widgets: the separators of an OK-value list
// under its operator, the poll interval's range, the value-list split and join, and the check
// of a new test's name.

#include <QString>

#include <array>

namespace tavrel::console::snmp {

inline const QString NoObject = QStringLiteral("None"); // an empty object slot
inline const QString SeparatorOr = QStringLiteral("<OR>");
inline const QString SeparatorAnd = QStringLiteral("<AND>");
inline constexpr int ValueListMax = 250; // characters of an OK-value list
inline constexpr int IntervalMin = 30;
inline constexpr int IntervalMax = 605000;

// The list after its operator changed to `op`: under "=" every "<AND>" becomes "<OR>"; under
// "!=" every "<OR>" becomes "<AND>", and in an instance condition of a table test so under any
// operator but "=". Other operators of a compare condition leave the list as it is. Matching is
// exact ("<or>" stays).
QString convertSeparators(const QString &op, const QString &list, bool instanceCondition);

// The separator a value list is joined with under `op` in an instance condition: "<OR>" for
// "=", "<AND>" for anything else.
QString instanceSeparator(const QString &op);

// The poll interval a text stands for, in seconds: its leading whole number (blanks skipped,
// an empty or non-numeric text counts as 0), kept within 30 to 605000.
qint32 intervalSeconds(const QString &text);

// The ten boxes of a value-list dialog for `list` joined by `sep`: the lower-case separator is
// read as `sep`, one trailing separator is dropped, the list is split at up to nine separators
// and the tenth box takes the rest.
using ValueBoxes = std::array<QString, 10>;
ValueBoxes splitValueList(QString list, const QString &sep);
// The list the boxes make: every non-empty box, joined by `sep`, one trailing separator
// dropped. The caller checks the length.
QString joinValueList(const ValueBoxes &boxes, const QString &sep);

// Whether `name` can name a test or template: not only blanks, and no control character (a
// TAB, CR or LF would break the TAB-separated files the service writes the name into). The
// empty name is not checked here: it means the operator gave up.
bool isValidTestName(const QString &name);

} // namespace tavrel::console::snmp
