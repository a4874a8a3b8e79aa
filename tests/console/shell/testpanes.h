#pragma once
// Stand-ins for the shell's own tests: a recording pane that stands for any pane of the bar (it
// logs its loads, commits and Undo, and can be told to fail), a small single-row editor over
// Settings_SNMP_Agent built on the shell's RecordEditor, and a status display that records what
// the service link writes.

#include "common/db/errors.h"
#include "common/error.h"
#include "console/shell/consolecontext.h"
#include "console/shell/paneregistry.h"
#include "console/shell/panetable.h"
#include "console/shell/recordeditor.h"
#include "console/shell/statusdisplay.h"

#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace tavrel::test {

struct PaneLog {
    QStringList entries;
    QStringList failCommit; // forms whose commit throws a lock error
    QStringList failLoad;   // forms whose loader throws
    QStringList noRecords;  // forms whose list is empty
    QStringList take()
    {
        QStringList out = entries;
        entries.clear();
        return out;
    }
};

class RecordingPane final : public QWidget, public console::EditorPane {
public:
    RecordingPane(const console::PaneRow &row, PaneLog &log) : m_row(row), m_log(log)
    {
        setObjectName(row.firstForm);
        if (!row.secondForm.isEmpty()) {
            m_second = std::make_unique<QWidget>();
            m_second->setObjectName(row.secondForm);
        }
    }
    QString formName() const override { return m_row.firstForm; }
    QWidget *widget() override { return this; }
    QWidget *secondWidget() override { return m_second.get(); }
    void load() override
    {
        m_log.entries << "load " + m_row.firstForm;
        if (m_log.failLoad.contains(m_row.firstForm))
            throw Error(3021, QStringLiteral("No current record."));
    }
    void Undo() override { m_log.entries << "undo " + m_row.firstForm; }
    bool hasRecords() const override { return !m_log.noRecords.contains(m_row.firstForm); }
    void commit() override
    {
        m_log.entries << "commit " + m_row.firstForm;
        if (m_log.failCommit.contains(m_row.firstForm))
            throw Error(db::err::Locked, QStringLiteral("locked"));
    }

private:
    console::PaneRow m_row;
    PaneLog &m_log;
    std::unique_ptr<QWidget> m_second;
};

// Every pane of the bar as a recording pane, but those in `except`.
inline void registerRecordingPanes(console::PaneRegistry &panes, PaneLog &log,
                                   const QStringList &except = {})
{
    for (const console::PaneRow &row : console::paneTable()) {
        if (except.contains(row.firstForm))
            continue;
        panes.add(row.firstForm, [row, &log](console::ConsoleContext &) {
            return std::make_unique<RecordingPane>(row, log);
        });
    }
}

class AgentPane final : public QWidget, public console::EditorPane {
public:
    explicit AgentPane(console::ConsoleContext &ctx)
        : editor(ctx, QStringLiteral("frmSettingsSnmpAgent"), QStringLiteral("Settings_SNMP_Agent"),
                 console::RecordEditor::Kind::SingleRow)
    {
        setObjectName(QStringLiteral("frmSettingsSnmpAgent"));
        txtGetCommunity->setObjectName(QStringLiteral("txtGetCommunity"));
        txtStatus->setObjectName(QStringLiteral("txtStatus"));
        auto *l = new QVBoxLayout(this);
        l->addWidget(txtGetCommunity);
        l->addWidget(txtStatus);
        editor.bindText(txtGetCommunity, QStringLiteral("GetComm"));
        editor.bindShown(txtStatus, QStringLiteral("Status"));
    }
    QString formName() const override { return QStringLiteral("frmSettingsSnmpAgent"); }
    QWidget *widget() override { return this; }
    void load() override { editor.loadSingleRow(); }
    void Undo() override { editor.Undo(); }
    bool hasRecords() const override { return editor.hasRecords(); }
    void commit() override { editor.commit(); }

    console::RecordEditor editor;
    QLineEdit *txtGetCommunity = new QLineEdit(this);
    QLineEdit *txtStatus = new QLineEdit(this);
};

class RecordingDisplay final : public console::StatusDisplay {
public:
    QString panelText(int panel) const override { return panels[panel - 1]; }
    void setPanelText(int panel, const QString &text) override
    {
        panels[panel - 1] = text;
        if (panel == 1)
            panel1Writes << text;
    }
    void showIndicator(Indicator i) override { indicator = i; }
    QString panels[3];
    QStringList panel1Writes;
    Indicator indicator = Indicator::None;
};

} // namespace tavrel::test
