#pragma once
// A key filter for a text box: only the characters of an allowed set reach it, whether typed,
// pasted or dropped; every other character is dropped before it arrives, and what is left is
// cut to the box's most characters. A line break or tab in a paste becomes one blank first, so
// that pasted lines do not run together. A box for plain text takes every character but the
// control characters, which a one-line value never holds. Text the program shows (a stored
// value) is not filtered: hold a Suspend while the inputs are loaded.

#include <QPointer>
#include <QString>
#include <QValidator>

class QLineEdit;

namespace tavrel::console {

class KeyFilter : public QValidator {
    Q_OBJECT
public:
    // Installs the filter on `box`, which takes at most `maxLength` characters from then on.
    static KeyFilter *install(QLineEdit *box, QString allowed, int maxLength);
    // Installs the filter of a plain-text box on `box`.
    static KeyFilter *installPrintable(QLineEdit *box, int maxLength);
    // Whether a plain-text box takes `c`.
    static bool isPrintable(QChar c);
    // Whether `c` parts lines or cells (CR, LF, TAB, the Unicode line and paragraph
    // separators): it arrives as a blank.
    static bool isBreak(QChar c);
    // What an edit put into a text that read `before` and reads `after` now: the part of
    // `after` between the beginning and the end the two have in common.
    struct Insertion {
        qsizetype at = 0;
        qsizetype size = 0;
    };
    static Insertion insertion(QStringView before, QStringView after);

    State validate(QString &input, int &pos) const override;
    // The most characters the box takes from the operator.
    int maxLength() const { return m_maxLength; }

    // Showing stored values: nothing is filtered while one lives.
    class Suspend {
    public:
        explicit Suspend(KeyFilter *filter);
        ~Suspend();
        Suspend(const Suspend &) = delete;
        Suspend &operator=(const Suspend &) = delete;

    private:
        QPointer<KeyFilter> m_filter;
    };

    static const QString Digits; // "0123456789"

private:
    KeyFilter(QLineEdit *box, QString allowed, bool printable, int maxLength);
    bool takes(QChar c) const { return m_printable ? isPrintable(c) : m_allowed.contains(c); }

    QString m_allowed;
    bool m_printable; // every printable character, m_allowed unused
    int m_maxLength;
    QString m_accepted; // the box's text before the change being validated
    int m_suspended = 0;
};

} // namespace tavrel::console
