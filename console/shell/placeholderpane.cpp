/*
 * Builds the widgets of a pane from its table row: the first form carries the caption as its
 * header line, and a second form is made only when the row names one. The pane owns both forms,
 * and each form owns its layout, header and frame as Qt children.
 */
#include "console/shell/placeholderpane.h"

#include "console/shell/paneheader.h"

#include <QFrame>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavrel::console {

namespace {

std::unique_ptr<QWidget> makeForm(const QString &name, const QString &header)
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(name);
    auto *layout = new QVBoxLayout(form.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The second form passes an empty header and so gets no header box.
    if (!header.isEmpty()) {
        auto *txtHeader = new QLineEdit(form.get());
        txtHeader->setObjectName(QStringLiteral("txtHeader"));
        setPaneHeader(txtHeader, header);
        layout->addWidget(txtHeader);
    }
    auto *frame = new QFrame(form.get());
    frame->setObjectName(QStringLiteral("fraEmpty"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setMinimumHeight(40);
    layout->addWidget(frame, 1);
    return form;
}

} // namespace

QString PlaceholderPane::caption(const PaneRow &row)
{
    QString text = QStringLiteral("  ") + row.group + QStringLiteral(" - ") + row.itemCaption;
    // A tab captioned like its item is not repeated: "Single Instance" twice ends after the item.
    if (row.tabCaption != row.itemCaption)
        text += QStringLiteral(" - ") + row.tabCaption;
    return text;
}

PlaceholderPane::PlaceholderPane(const PaneRow &row)
    : m_row(row), m_first(makeForm(row.firstForm, caption(row)))
{
    if (!row.secondForm.isEmpty())
        m_second = makeForm(row.secondForm, QString());
}

PlaceholderPane::~PlaceholderPane() = default;

} // namespace tavrel::console
