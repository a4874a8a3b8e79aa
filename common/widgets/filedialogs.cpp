/*
 * Hands each request to the matching static function of QFileDialog, which returns only once the
 * operator has closed the dialog.
 */
#include "common/widgets/filedialogs.h"

#include <QFileDialog>

namespace tavrel::widgets {

QString QtFileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

// Cancelling gives an empty list here, not a list with one empty text.
QStringList QtFileDialogs::openFileNames(QWidget *parent, const QString &caption,
                                         const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

// The name may be new; for an existing file QFileDialog itself asks before it is accepted.
QString QtFileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

QString QtFileDialogs::existingFolder(QWidget *parent, const QString &caption,
                                      const QString &folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

} // namespace tavrel::widgets
