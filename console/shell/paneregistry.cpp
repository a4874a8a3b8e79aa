/*
 * Makes panes on demand and owns them in a map keyed by first form name. A request returns the
 * existing pane, or else runs the registered factory, or builds a placeholder from the table row.
 * Creation and destruction in bulk both follow the row order of the pane table.
 */
#include "console/shell/paneregistry.h"

#include "console/shell/panetable.h"
#include "console/shell/placeholderpane.h"

#include <QWidget>

namespace tavrel::console {

PaneRegistry::~PaneRegistry()
{
    destroyAll();
}

void PaneRegistry::add(const QString &formName, PaneFactory factory)
{
    // The lookup knows first forms only, so a second form such as frmPollList2 fails here too.
    Q_ASSERT_X(findPaneByForm(formName), "PaneRegistry::add", "no pane of the pane table");
    m_factories.insert(formName, std::move(factory));
}

Pane *PaneRegistry::existing(const QString &formName) const
{
    const auto it = m_panes.find(formName);
    return it == m_panes.end() ? nullptr : it->second.get();
}

Pane *PaneRegistry::pane(const QString &formName)
{
    // A factory registered after its pane was made has no effect until that pane is destroyed.
    if (Pane *p = existing(formName))
        return p;
    const PaneRow *row = findPaneByForm(formName);
    if (!row)
        return nullptr;
    Q_ASSERT_X(m_context, "PaneRegistry::pane", "setContext() first");
    std::unique_ptr<Pane> made;
    const auto f = m_factories.constFind(formName);
    if (f != m_factories.cend())
        made = (*f)(*m_context);
    else
        made = std::make_unique<PlaceholderPane>(*row);
    Pane *p = made.get();
    // A widget without a parent would show as a separate window.
    for (QWidget *w : {p->widget(), p->secondWidget()}) {
        if (w && !w->parent())
            w->hide();
    }
    m_panes.emplace(formName, std::move(made));
    return p;
}

void PaneRegistry::createAll()
{
    for (const PaneRow &row : paneTable())
        pane(row.firstForm);
}

void PaneRegistry::destroyAll()
{
    for (const PaneRow &row : paneTable()) {
        auto it = m_panes.find(row.firstForm);
        if (it == m_panes.end())
            continue;
        // Leaves the map before it is destroyed, so existing() never returns a half-destroyed pane
        // to code its destructor runs.
        std::unique_ptr<Pane> p = std::move(it->second);
        m_panes.erase(it);
        p.reset();
    }
    m_panes.clear();
}

} // namespace tavrel::console
