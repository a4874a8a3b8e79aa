#pragma once
// Preparation of a MIB file of the compile list before the parser loads it. The file itself is
// stored back with CR LF line ends; its prepared copy "workcopy.tmp" has OBJECT IDENTIFIER
// members of SEQUENCE definitions turned into OCTET STRING, and, when asked for, SMIv2
// notifications turned into the SMIv1 trap form. Every textual convention met is noted with its
// syntax, so that the compiler can show an object's syntax through it. The rules work on lines
// with plain substring tests that respect case; they do not parse ASN.1. Text stays bytes, so
// whatever a file holds survives unchanged.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tavrel::console {

// The textual conventions of one compile run: 500 places; once they are full, every further
// convention takes the last place.
class ConventionTable {
public:
    static constexpr int Places = 500;

    void clear();
    void note(const QByteArray &name, const QByteArray &syntax);
    int count() const { return int(m_names.size()); }
    // The syntax of the first place holding exactly this name.
    std::optional<QByteArray> syntaxOf(const QByteArray &name) const;

private:
    QList<QByteArray> m_names;
    QList<QByteArray> m_syntaxes;
};

struct PrepareOptions {
    // NOTIFICATION-TYPE into TRAP-TYPE. Off for libsmi, which reads NOTIFICATION-TYPE itself and
    // refuses a TRAP-TYPE that keeps the notification's STATUS line.
    bool notificationsAsTraps = false;
};

inline constexpr char WorkCopyName[] = "workcopy.tmp";

// Lines end at CR or CR LF; an LF inside a line becomes CR LF; every line is followed by CR LF.
QByteArray crlfLineEnds(const QByteArray &text);

// The lines of a file whose lines end with CR LF (or CR), without their ends.
QList<QByteArray> splitLines(const QByteArray &text);

struct Prepared {
    bool ok = true;
    QString error;   // why it failed
    QByteArray text; // the prepared text, CR LF lines
};

// The rewrite of a file's text (already with CR LF ends) into its prepared form; the
// conventions met are noted in `conventions`.
Prepared prepareText(const QByteArray &text, ConventionTable &conventions,
                     const PrepareOptions &options = {});

// Prepares the file `name` of `folder`: stores it back with CR LF ends when it has others
// (through a temporary file, so the file is never lost), then writes the folder's
// "workcopy.tmp". Throws tavrel::Error when the file cannot be read or written, or its text
// cannot be rewritten; "workcopy.tmp" is then removed.
void prepareFile(const QString &folder, const QString &name, ConventionTable &conventions,
                 const PrepareOptions &options = {});

} // namespace tavrel::console
