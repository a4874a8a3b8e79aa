/*
 * Provides the map content that the export tests walk over and writes it to disk as an
 * installation the export can read. sampleMap() builds the objects in memory, for use with a fake
 * database or as the default argument of SampleSite::create(). create() makes the folders and then
 * the files in them, and has to succeed before a path of the site is used. The password is kept
 * twice, in the map and in snmpc.ini, and a log-on needs the two to agree.
 */
#pragma once
// The small map behind the export's golden files (tests/fixtures/export), and the folders a
// run of Kelvo needs: "win.ini" naming SNMPc's folder, which holds "snmpc.ini" and the map file.

#include "support/mapfilewriter.h"

#include <QDir>
#include <QTemporaryDir>

namespace tavrel::test {

namespace attr {
// Keys of the values in sampleMap(): integers, flags and references go into an object's first
// list, texts into its second.
inline constexpr quint32 Name = 7364610, Type = 7348225, Address = 7364870, ObjectId = 7364878,
                         Pollint = 7348488, Description = 7446531, Status = 7348484, Icon = 7405826,
                         Parent = 7373057, Mac = 7364871, Ident = 7380999, GetComm = 7364875,
                         SetComm = 7364876, Group = 7364888, HasIp = 7356702, HasSnmp = 7356704,
                         HasSmtp = 7348602, User1 = 7348490, User2 = 7364879, User3 = 7356699;
}

// Contains a blank and a semicolon, so a reader that stops at either gives a wrong password and
// the log-on fails.
inline const QString SamplePassword = QStringLiteral("map pass;word");

// Five objects: a subnet, three devices and a goto object (types 2, 1, 1, 3, 1).
inline mapdb::MapContent sampleMap()
{
    using namespace attr;
    mapdb::MapContent c;
    c.password = SamplePassword;
    // Parents cover the cases of a reference: object 2 points to a named object, 3 has 0, 4 points
    // to a name with a semicolon and a line break, 5 points to 99, which does not exist. The
    // golden files depend on these values.
    c.objects = {
        {1,
         {{Type, 2}},
         {{Name, QStringLiteral("Backbone")}, {Address, QStringLiteral("10.0.0.0")}}},
        {2,
         {{Type, 1},
          {Status, 3},
          {Ident, 2},
          {User1, 2},
          {Parent, 1},
          {HasIp, 1},
          {HasSnmp, 1},
          {Pollint, 30},
          {HasSmtp, 5}},
         {{Name, QStringLiteral("core-router")},
          {Address, QStringLiteral("10.0.0.1")},
          {Icon, QStringLiteral("router.ico")},
          {GetComm, QStringLiteral("public")},
          {SetComm, QStringLiteral("private")},
          {Group, QStringLiteral("Backbone")},
          {User2, QStringLiteral("1")},
          {Description, QStringLiteral("Core router\r\nrack 4\tslot 2")},
          {Mac, QStringLiteral("00:11:22:33:44:55")},
          {ObjectId, QStringLiteral("1.3.6.1.4.1.9.1.1")}}},
        {3,
         {{Type, 1}, {Status, -1}, {Ident, 7}, {User1, 5}, {Parent, 0}},
         {{Name, QStringLiteral("lab;switch\n2")},
          {Address, QStringLiteral("10.0.0.9.1161")},
          {Icon, QStringLiteral("switch.ico")},
          {GetComm, QStringLiteral("pub;lic")},
          {SetComm, QString()},
          {Group, QStringLiteral("Lab")},
          {User2, QStringLiteral("3")}}},
        {4,
         {{Type, 3}, {Parent, 3}, {HasIp, -1}, {User3, 1}},
         {{Name, QStringLiteral("goto-map")}}},
        {5,
         {{Type, 1}, {Ident, 5}, {Parent, 99}},
         {{Name, QStringLiteral("printer")},
          {Address, QStringLiteral("10.0.0.20")},
          {Description, QStringLiteral("Büro 2")}}},
    };
    // Number 2 matches object 2 and its label holds a tab; number 9 matches no object. Objects 3
    // and 5, with 7 and 5, have no label.
    c.labels = {{Ident, 2, QStringLiteral("Core\tID")}, {Ident, 9, QStringLiteral("unused")}};
    return c;
}

// A temporary installation: windows/win.ini -> snmpc/ (snmpc.ini, SnmpcMap.db), and work/.
struct SampleSite {
    // Removes the whole folder when the site is destroyed, so the site must outlive each use of
    // its paths.
    QTemporaryDir root;
    QString windowsDir() const { return root.filePath(QStringLiteral("windows")); }
    QString snmpcDir() const { return root.filePath(QStringLiteral("snmpc")); }
    QString workDir() const { return root.filePath(QStringLiteral("work")); }
    QString mapFile() const { return snmpcDir() + QStringLiteral("/SnmpcMap.db"); }

    // Writes the files; `iniPassword` is what snmpc.ini gives the export.
    bool create(const mapdb::MapContent &map = sampleMap(),
                const QString &iniPassword = SamplePassword)
    {
        // The order counts: the folders must exist before the files are written, and && stops at
        // the first step that fails. A different `iniPassword` makes a site whose log-on is
        // refused.
        return root.isValid() && QDir().mkpath(windowsDir()) && QDir().mkpath(snmpcDir())
               && QDir().mkpath(workDir()) && mapdb::writeWinIni(windowsDir(), snmpcDir())
               && mapdb::writeSnmpcIni(snmpcDir(), iniPassword)
               && mapdb::writeMapFile(mapFile(), map);
    }
};

} // namespace tavrel::test
