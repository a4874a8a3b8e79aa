/*
 * Sets the accessible name on the input itself and, for a combo box with a parent, makes sure that
 * a buddy label among its siblings carries a name too.
 */
#include "common/widgets/accessiblename.h"

#include <QComboBox>
#include <QLabel>

namespace tavrel::widgets {

namespace {

constexpr char UnshownLabel[] = "tavrelUnshownLabel";

} // namespace

void setAccessibleNameOf(QWidget *input, const QString &name)
{
    input->setAccessibleName(name);
    QWidget *parent = input->parentWidget();
    if (!qobject_cast<QComboBox *>(input) || !parent)
        return;
    // The bridge looks for the label among the input's siblings.
    for (QLabel *l : parent->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (l->buddy() == input) {
            // Only a label made here, known by its property, takes the new name; a buddy label
            // from elsewhere keeps its text.
            if (l->property(UnshownLabel).toBool())
                l->setText(name);
            return;
        }
    }
    auto *label = new QLabel(name, parent);
    label->setProperty(UnshownLabel, true);
    label->setBuddy(input);
    label->hide();
}

} // namespace tavrel::widgets
