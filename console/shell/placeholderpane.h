#pragma once
// The stand-in for a pane whose library has not registered it: an empty frame under a header
// with the pane's caption, so that every item and tab of the bar shows something.

#include "console/shell/pane.h"
#include "console/shell/panetable.h"

#include <QWidget>

#include <memory>

namespace tavrel::console {

class PlaceholderPane final : public Pane {
public:
    explicit PlaceholderPane(const PaneRow &row);
    ~PlaceholderPane() override;

    QString formName() const override { return m_row.firstForm; }
    QWidget *widget() override { return m_first.get(); }
    QWidget *secondWidget() override { return m_second.get(); }
    void load() override { ++m_loads; }

    // "  SNMP Test - Single Instance - Template": the header the placeholder shows.
    static QString caption(const PaneRow &row);
    int loadCount() const { return m_loads; }

private:
    PaneRow m_row;
    std::unique_ptr<QWidget> m_first;
    std::unique_ptr<QWidget> m_second;
    int m_loads = 0;
};

} // namespace tavrel::console
