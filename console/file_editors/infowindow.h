#pragma once
// The result windows of the on-demand checks, one class over three layouts:
//   frmFileInfo            a file: type, location, size, dates, response time; the search rows
//                          of the content check when shown
//   frmFolderInfo          a folder: the same without a size, "Last Modified:" always bold
//   frmFolderInfo_Counter  a folder with its count: size, search time, files and folders
// And frmInProcess, the progress window of a folder count with its Cancel button.

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;

namespace Ui {
class InfoWindow;
class InProcessDialog;
} // namespace Ui

namespace tavrel::console {

class InfoWindow : public QDialog {
    Q_OBJECT
public:
    enum class Layout { File, Folder, Counter };

    InfoWindow(Layout layout, QWidget *parent = nullptr);
    ~InfoWindow() override;

    Ui::InfoWindow &form() { return *ui; }
    // Shows the search rows of the content check.
    void showSearchRows();
    // Makes a row (its caption and value labels) bold.
    static void setBold(QLabel *caption, QLabel *value);

private:
    std::unique_ptr<Ui::InfoWindow> ui;
};

class InProcessDialog : public QDialog {
    Q_OBJECT
public:
    explicit InProcessDialog(QWidget *parent = nullptr);
    ~InProcessDialog() override;

    // Called once when the operator presses Cancel (or closes the window); the window stays up
    // until the work it waits for has stopped.
    std::function<void()> onCancel;

    void reject() override;

private:
    std::unique_ptr<Ui::InProcessDialog> ui;
    bool m_cancelled = false;
};

} // namespace tavrel::console
