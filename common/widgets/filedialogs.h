#pragma once
// The open-file, save-file and browse-for-folder dialogs of the windowed programs. Every call
// gives the chosen path, or an empty text when the operator cancelled. Tests answer it with a
// scripted fake.

#include <QString>
#include <QStringList>

class QWidget;

namespace tavrel::widgets {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // `filter` as Qt has it: "MIB files (*.mib *.txt);;All files (*)".
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter) = 0;
    virtual QStringList openFileNames(QWidget *parent, const QString &caption,
                                      const QString &folder, const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter) = 0;
    virtual QString existingFolder(QWidget *parent, const QString &caption,
                                   const QString &folder) = 0;
};

// QFileDialog.
class QtFileDialogs final : public FileDialogs {
public:
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    QStringList openFileNames(QWidget *parent, const QString &caption, const QString &folder,
                              const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString existingFolder(QWidget *parent, const QString &caption, const QString &folder) override;
};

} // namespace tavrel::widgets
