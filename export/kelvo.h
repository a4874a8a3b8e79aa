#pragma once
// Kelvo, the node export: writes the objects of the network manager's map into a node-list
// text file, one line per object, with the fields its command line names.
//
//   Kelvo OUTPUT-FILE [KEYWORD ...]
//
// Blanks separate the words, as on the command line the service passes as one text, so the
// output file name holds no blank. Keywords are whole, case-sensitive words after the file
// name: "comma" makes ";" the separator (else a tab), each field keyword selects its field
// (exportfields.h), and "getcomm" also limits the walk to device objects; without it every map
// object is written. The file is written under a temporary name in the same folder, mode 0600,
// and renamed into place once complete, so a reader never sees half a file.

#include "export/exportfields.h"
#include "platform/mapdb/mapdb.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrel::kelvo {

struct KelvoRequest {
    QString outputFile;
    bool comma = false;        // separator ";" instead of a tab
    bool deviceFilter = false; // walk the device objects only
    std::array<bool, ExportFieldCount> selected{};

    char separator() const { return comma ? ';' : '\t'; }
};

enum ExitStatus : int {
    ExitExported = 0,
    ExitLogOnRefused = 1,
    ExitDatabaseNotOpened = 2,
    ExitOutputNotWritten = 3,
    ExitUsage = 255,
};

inline constexpr char ClientName[] = "Remote Poller";
inline constexpr char ServerAddress[] = "127.0.0.1";

// The request of a command line (the arguments after the program name); nullopt when it is
// empty, which asks for the usage text.
std::optional<KelvoRequest> parseCommandLine(const QStringList &arguments);

// The usage text shown on an empty command line (lines joined by "\n", no final line end).
QByteArray usageText();

// "#" and the selected header names, each followed by the separator, the last one replaced by
// CR LF; "#" alone when nothing is selected.
QByteArray headerLine(const KelvoRequest &request);

// The value of one field of `object`, written by the kind of its attribute. A separator, CR,
// LF, TAB or NUL inside it becomes a blank, so the line keeps its cells.
QByteArray formatValue(mapdb::MapDatabase &db, mapdb::Handle object, quint32 attribute,
                       char separator);

// One object's line: the selected values, each followed by the separator, the last one
// replaced by CR LF; empty when nothing is selected.
QByteArray objectLine(mapdb::MapDatabase &db, mapdb::Handle object, const KelvoRequest &request);

// Label callback of an enumerated value: `context` holds the number as decimal text. Gives 0
// (stop) for a null context, or after copying the label over the context when the label's
// value is that number; 1 (go on) otherwise. The label is cut to the text buffer's size.
int MatchEnumLabel(QByteArray *context, qint32 labelValue, const QByteArray &labelText);

// Key "Password" of section "Polling Agent" in SNMPc's settings file (at most 127
// characters); empty when the file, the section or the key is missing.
QString readPollingAgentPassword(const QString &settingsFile);

// Logs on, opens the map, walks it and writes the file. Gives an ExitStatus; on any failure
// no file is written and nothing is shown.
int exportNodes(const KelvoRequest &request, mapdb::MapDatabase &db);

// The whole program: the usage text on `usageOutput` and ExitUsage for an empty command
// line, else exportNodes().
int runKelvo(const QStringList &arguments, mapdb::MapDatabase &db, QIODevice &usageOutput);

} // namespace tavrel::kelvo
