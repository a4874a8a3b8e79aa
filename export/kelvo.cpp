/*
 * Turns a command line into a request and the request into a text file of map objects. After
 * parsing, exportNodes() logs on, opens the map, creates the temporary output, writes the header
 * and then one line per object, with objectLine() fetching its cells through formatValue(). Header
 * and object lines run through the same table in the same order, which keeps the columns aligned.
 * Once logged on, each way out of exportNodes() passes logOff(), and the output gets its final
 * name only after the writes have succeeded.
 */
#include "export/kelvo.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace tavrel::kelvo {

using mapdb::Handle;
using mapdb::MapDatabase;

namespace {

// Counted in UTF-16 units of the QString, not in bytes.
constexpr int PasswordMaxLength = 127;

// Replaces the last separator of a line by its line end; a line without one stays as it is.
void endLine(QByteArray &line, char separator)
{
    if (!line.isEmpty() && line.endsWith(separator)) {
        // Only one separator goes, so an empty last cell survives: "a;;" becomes "a;" and the line
        // end.
        line.chop(1);
        line.append("\r\n");
    }
}

// Works on its own copy and swaps byte for byte, so the length stays. With ";" as separator "a;b"
// becomes "a b"; a tab is replaced in both modes. Bytes of multi-byte UTF-8 characters are 0x80 or
// above and never match.
QByteArray cleanCell(QByteArray value, char separator)
{
    for (char &c : value) {
        if (c == separator || c == '\r' || c == '\n' || c == '\t' || c == '\0')
            c = ' ';
    }
    return value;
}

// The output under a temporary name in the target's folder; removed unless renamed into place.
class TemporaryOutput {
public:
    // QTemporaryFile replaces the X's with a unique part. The target's own folder matters because
    // rename() cannot move a file to another file system.
    explicit TemporaryOutput(const QFileInfo &target)
        : m_file(target.absolutePath() + QLatin1Char('/') + target.fileName()
                 + QStringLiteral(".XXXXXX"))
    {
    }
    QTemporaryFile &file() { return m_file; }
    bool commitTo(const QString &target)
    {
        // The order counts: flush() hands Qt's buffer to the system, fsync() brings it to the
        // disk, and only then may the rename show the file. Both need the open handle, so they
        // come before close().
        const bool written = m_file.flush() && ::fsync(m_file.handle()) == 0;
        m_file.close();
        if (!written
            || std::rename(QFile::encodeName(m_file.fileName()).constData(),
                           QFile::encodeName(target).constData())
                   != 0)
            return false;
        // The temporary name is gone after the rename, so there is nothing left to remove. On the
        // failure path above auto-remove stays on and the destructor deletes the file.
        m_file.setAutoRemove(false);
        return true;
    }

private:
    QTemporaryFile m_file;
};

} // namespace

std::optional<KelvoRequest> parseCommandLine(const QStringList &arguments)
{
    // Joining and splitting again makes the grouping of the arguments irrelevant: {"out.txt
    // comma", "name"} gives the three words out.txt, comma and name.
    const QStringList words =
        arguments.join(QLatin1Char(' ')).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    KelvoRequest request;
    // The first word is the file name even if it spells a keyword: "comma name" writes to a file
    // called "comma" with tabs.
    request.outputFile = words.first();
    for (const QString &word : words.mid(1)) {
        if (word == QLatin1String("comma"))
            request.comma = true;
        // No else here: "getcomm" is also a keyword of the table, so the loop below selects its
        // column as well. A word that matches nothing is ignored.
        if (word == QLatin1String("getcomm"))
            request.deviceFilter = true;
        for (int i = 0; i < ExportFieldCount; ++i) {
            if (word == QLatin1String(ExportFieldTable[i].keyword))
                request.selected[i] = true;
        }
    }
    return request;
}

QByteArray usageText()
{
    return QByteArrayLiteral(
        "Kelvo ver 1.0\n"
        "\n"
        "Need parameters to function:\n"
        " ./Kelvo filename.txt comma name pollint objectid\\\n"
        " icon address type description status parent macaddr ident getcomm\\\n"
        " setcomm group hasip hassnmp hastelnet hashttp hasftp hassmtp\\\n"
        " hasrmon user1 user2 user3 user4");
}

QByteArray headerLine(const KelvoRequest &request)
{
    QByteArray line;
    for (int i = 0; i < ExportFieldCount; ++i) {
        if (request.selected[i])
            line += QByteArray(ExportFieldTable[i].headerName) + request.separator();
    }
    endLine(line, request.separator());
    // The "#" goes in front after endLine(); Name and Type with ";" give "#Name;Type" and the line
    // end.
    return '#' + line;
}

int MatchEnumLabel(QByteArray *context, qint32 labelValue, const QByteArray &labelText)
{
    if (!context)
        return 0;
    // Text that is no number counts as 0 here, since toInt() gives 0 on failure.
    if (context->trimmed().toInt() != labelValue)
        return 1;
    *context = mapdb::fitToBuffer(labelText, mapdb::TextBufferSize);
    // The context now holds a label instead of the number, so the enumeration has to stop; a
    // further call would compare against the label's text.
    return 0;
}

QByteArray formatValue(MapDatabase &db, Handle object, quint32 attribute, char separator)
{
    QByteArray value;
    switch (valueKind(attribute)) {
    case KindInteger:
        value = QByteArray::number(db.intValue(object, attribute));
        break;
    case KindBoolean:
        value = db.intValue(object, attribute) != 0 ? QByteArrayLiteral("True")
                                                    : QByteArrayLiteral("False");
        break;
    case KindText:
    case KindIconText:
    case KindLongText:
        value = db.textValue(object, attribute, mapdb::TextBufferSize);
        break;
    case KindObjectReference: {
        // A reference of 0 names no object.
        const auto referenced = static_cast<Handle>(db.intValue(object, attribute));
        if (referenced != 0)
            value = db.textValue(referenced, NameAttribute, mapdb::TextBufferSize);
        break;
    }
    // The number is written first and replaced only by a matching label, so a value of 3 with
    // labels for 1 and 2 is exported as "3".
    case KindEnumerated:
        value = QByteArray::number(db.intValue(object, attribute));
        db.enumLabels(object, attribute, [&value](qint32 labelValue, const QByteArray &labelText) {
            return MatchEnumLabel(&value, labelValue, labelText);
        });
        break;
    // A kind without a case still fills its cell, so the columns after it do not shift.
    default:
        value = QByteArrayLiteral("UNK");
        break;
    }
    return cleanCell(value, separator);
}

QByteArray objectLine(MapDatabase &db, Handle object, const KelvoRequest &request)
{
    QByteArray line;
    for (int i = 0; i < ExportFieldCount; ++i) {
        // An empty value still adds its separator and keeps its column.
        if (request.selected[i])
            line += formatValue(db, object, ExportFieldTable[i].attribute, request.separator())
                    + request.separator();
    }
    endLine(line, request.separator());
    return line;
}

QString readPollingAgentPassword(const QString &settingsFile)
{
    QFile file(settingsFile);
    if (settingsFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            // Each line starting with "[" decides anew whether the section is ours. Without a
            // closing "]" indexOf() gives -1, which ends the section.
            inSection = end > 0
                        && line.mid(1, end - 1)
                                   .trimmed()
                                   .compare(QLatin1String("Polling Agent"), Qt::CaseInsensitive)
                               == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first match wins. Only the first "=" divides the line, so "Password = a=b" gives
        // "a=b"; a line starting with "=" has no key and is passed over.
        if (inSection && eq > 0
            && line.left(eq).trimmed().compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().left(PasswordMaxLength);
    }
    return {};
}

int exportNodes(const KelvoRequest &request, MapDatabase &db)
{
    // An empty password is not an error here; the log-on decides whether it is accepted.
    const QString password = readPollingAgentPassword(
        db.settingsFileName(QStringLiteral("snmpc.ini")));
    const Handle logOn = db.logOn(QLatin1String(ServerAddress), QLatin1String(ClientName),
                                  password);
    if (logOn == 0)
        return ExitLogOnRefused;
    const Handle database = db.openDatabase(logOn, 1);
    if (database == 0) {
        db.logOff(logOn);
        return ExitDatabaseNotOpened;
    }

    const QFileInfo target(request.outputFile);
    TemporaryOutput output(target);
    QTemporaryFile &file = output.file();
    // The mode is set while the file is still empty, before map data goes into it.
    if (!file.open() || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        db.logOff(logOn);
        return ExitOutputNotWritten;
    }

    const QByteArray header = headerLine(request);
    bool written = file.write(header) == header.size();
    const quint32 filterAttribute = request.deviceFilter ? TypeAttribute : mapdb::NoFilter;
    const qint32 filterValue = request.deviceFilter ? DeviceType : 0;
    db.beginWalk(database);
    // The filter value is given only to firstObject(); the database keeps it for the nextObject()
    // calls, so no other walk may start in between. A failed write ends the loop.
    for (Handle object = db.firstObject(database, filterAttribute, filterValue);
         object != 0 && written; object = db.nextObject(object, filterAttribute)) {
        const QByteArray line = objectLine(db, object, request);
        written = file.write(line) == line.size();
    }
    // Also reached after a failed write, so the walk is closed before the log-off in both cases.
    db.endWalk(database);
    // After a failed write commitTo() is not called, and an existing target file stays as it was.
    written = written && output.commitTo(target.absoluteFilePath());
    db.logOff(logOn);
    return written ? ExitExported : ExitOutputNotWritten;
}

int runKelvo(const QStringList &arguments, MapDatabase &db, QIODevice &usageOutput)
{
    const std::optional<KelvoRequest> request = parseCommandLine(arguments);
    if (!request) {
        usageOutput.write(usageText() + '\n');
        return ExitUsage;
    }
    return exportNodes(*request, db);
}

} // namespace tavrel::kelvo
