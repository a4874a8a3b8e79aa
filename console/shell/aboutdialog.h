#pragma once
// The about box `frmVirudiAbout`: the product with the database's version.

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDialog;
}

namespace tavrel::console {

struct ConsoleContext;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(ConsoleContext &context, QWidget *parent = nullptr);
    ~AboutDialog() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ConsoleContext &m_ctx;
    std::unique_ptr<Ui::AboutDialog> m_ui;
};

} // namespace tavrel::console
