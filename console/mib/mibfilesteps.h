#pragma once
// The file steps of a MIB compile run on "TavrelMib.mdb" in the program folder: the backup
// "TavrelMib.bak" made before the database is emptied, the compaction through "TavrelMib2.mdb"
// that Done ends with, and the restore that Abort puts the backup back with. Every step keeps a
// good database on disk: a new file is written beside the old, checked, and renamed over it in
// one step. No connection to the database may be open (MibDb::closeAll()).

#include <QString>

namespace tavrel::console {

class MibFileSteps {
public:
    explicit MibFileSteps(QString appPath);

    QString databasePath() const;
    QString backupPath() const;
    QString compactPath() const;
    bool backupExists() const;

    // Copies the database to "TavrelMib.bak" as it lies on disk and checks the copy. Throws
    // tavrel::Error; no backup is left then.
    void backup();
    // Compacts the database into "TavrelMib2.mdb", checks it, and renames it over the
    // database. Throws tavrel::Error; the database stays as it was.
    void compact();
    // Renames "TavrelMib.bak" over the database. Throws tavrel::Error when there is no backup;
    // the database stays as it was.
    void restore();
    void removeBackup();

private:
    QString m_appPath;
};

} // namespace tavrel::console
