#pragma once
// Dates as the settings' date format shows them ("YYYY-MM-DD", "MM/DD/YYYY", "DD/MM/YYYY"), the
// time of day "HH:MM:SS" and the time-stamp of the text logs "YYYY-MM-DD HH:MM:SS".
// Digits are always the C locale's.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>

namespace tavrel {

// The date in `dateFormat`. Runs of Y (4: the year, 1-2: its last two digits), M (2: the month in
// two digits, 1: without a leading zero) and D (likewise for the day), in either case, are
// replaced; "/" becomes `dateSeparator`; every other character is kept. An empty format gives
// "YYYY-MM-DD".
QString formatDate(const QDate &date, QStringView dateFormat, QChar dateSeparator = u'/');

// "HH:MM:SS", hours 00-23; ":" becomes `timeSeparator`.
QString formatTimeOfDay(const QTime &time, QChar timeSeparator = u':');

// The separators a locale writes between the numbers of a short date and of a time of day:
// "." for German dates, "." for Finnish times. A locale whose short date holds no two numbers
// side by side (the C locale's "d MMM yyyy") gives "/", and likewise ":" for the time.
QChar dateSeparator(const QLocale &locale);
QChar timeSeparator(const QLocale &locale);

// The date in `dateFormat`, a blank and "HH:MM:SS" (the started texts of the endpoints).
QString formatDateTime(const QDateTime &dateTime, QStringView dateFormat,
                       QChar dateSeparator = u'/');

// "YYYY-MM-DD HH:MM:SS": the first cell of every log line.
QString logTimestamp(const QDateTime &dateTime);

// Reads a first log cell back; an invalid QDateTime when the cell is not of that form.
QDateTime parseLogTimestamp(QStringView cell);
// The same as a date and a time of day, without placing them in a time zone; false, and both
// left alone, when the cell is not of that form.
bool parseLogTimestamp(QStringView cell, QDate &date, QTime &time);

// The status text after a trapped error: the date in `dateFormat`, ": " and the first 240
// characters of the description.
QString errorStatusText(const QDate &date, QStringView dateFormat, const QString &description);

} // namespace tavrel
