#pragma once
// The panes of the console by form name. Each console library registers a factory for the
// panes it owns (under the pane's first form name, "frmPollSingle"); the registry makes each
// pane once, on first use or when start-up makes them all, and keeps it until destroyAll().
// A pane of the pane table whose library has registered nothing yet is a placeholder: an empty
// frame with its caption.

#include "console/shell/pane.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

namespace tavrel::console {

struct ConsoleContext;

using PaneFactory = std::function<std::unique_ptr<Pane>(ConsoleContext &)>;

class PaneRegistry {
public:
    PaneRegistry() = default;
    ~PaneRegistry();
    PaneRegistry(const PaneRegistry &) = delete;
    PaneRegistry &operator=(const PaneRegistry &) = delete;

    // Registers the factory of the pane whose first form is `formName` (one of the pane
    // table). A second registration of a name replaces the first.
    void add(const QString &formName, PaneFactory factory);
    bool isRegistered(const QString &formName) const { return m_factories.contains(formName); }
    QStringList registeredForms() const { return m_factories.keys(); }

    // The context the panes are made with; set once by the program before the first pane().
    void setContext(ConsoleContext *context) { m_context = context; }

    // The pane whose first form is `formName`, made now when it does not exist yet; nullptr for
    // a name that is no pane of the table.
    Pane *pane(const QString &formName);
    // The pane if it exists already (never makes one).
    Pane *existing(const QString &formName) const;
    template<class T>
    T *paneAs(const QString &formName)
    {
        return dynamic_cast<T *>(pane(formName));
    }

    // Makes every pane of the table, in start-up order, hidden.
    void createAll();
    // Destroys every pane that exists, in start-up order.
    void destroyAll();

private:
    QHash<QString, PaneFactory> m_factories;
    std::map<QString, std::unique_ptr<Pane>> m_panes;
    ConsoleContext *m_context = nullptr;
};

} // namespace tavrel::console
