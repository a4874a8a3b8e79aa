/*
 * Dresses one form as any of three result windows, and runs the progress window whose Cancel only
 * asks the work to stop. The layout is settled once, in the constructor, which hides the rows that
 * do not apply and sets the object name. A content check calls showSearchRows() afterwards to
 * bring its rows back.
 */
#include "console/file_editors/infowindow.h"

#include "ui_infowindow.h"
#include "ui_inprocessdialog.h"

namespace tavrel::console {

InfoWindow::InfoWindow(Layout layout, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::InfoWindow>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    const bool counter = layout == Layout::Counter;
    for (QLabel *l :
         {ui->lblSearchTime0, ui->lblSearchTime, ui->lblSearchResultFiles0,
          ui->lblSearchResultFiles, ui->lblSearchResultFolders0, ui->lblSearchResultFolders})
        l->setVisible(counter);
    // Hidden in the counter layout too, so it stays out of sight until showSearchRows() is called.
    ui->lblSearchResult->setVisible(false);
    switch (layout) {
    case Layout::File:
        setObjectName(QStringLiteral("frmFileInfo"));
        break;
    case Layout::Folder:
        setObjectName(QStringLiteral("frmFolderInfo"));
        setBold(ui->lblLastModified0, ui->lblLastModified);
        break;
    case Layout::Counter:
        setObjectName(QStringLiteral("frmFolderInfo_Counter"));
        break;
    }
}

InfoWindow::~InfoWindow() = default;

void InfoWindow::showSearchRows()
{
    ui->lblSearchTime0->setVisible(true);
    ui->lblSearchTime->setVisible(true);
    ui->lblSearchResult->setVisible(true);
}

void InfoWindow::setBold(QLabel *caption, QLabel *value)
{
    for (QLabel *l : {caption, value}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
}

InProcessDialog::InProcessDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::InProcessDialog>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmInProcess"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Nothing else of the console may start while a count runs.
    setWindowModality(Qt::ApplicationModal);
    connect(ui->cmdCancel, &QPushButton::clicked, this, &InProcessDialog::reject);
}

InProcessDialog::~InProcessDialog() = default;

// QDialog::reject() is not called, so Escape, the close button and Cancel all leave the window
// open, and its owner must end it another way. The flag is set before onCancel runs, so a second
// request returns at once, even from inside the callback.
void InProcessDialog::reject()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    ui->cmdCancel->setEnabled(false);
    if (onCancel)
        onCancel();
}

} // namespace tavrel::console
