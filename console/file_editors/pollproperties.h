#pragma once
// The file tests' poll properties (frmPollFileProp): the one row of Poll_File_Prop, the time-out
// of one check, the retries and whether a test without a response sends a trap. A single-row
// editor over the shell's RecordEditor: the snapshot is taken at the end of every load and by
// every commit, a pick in a list is an edit only when it differs from the snapshot, Undo puts
// the snapshot back.

#include "console/shell/pane.h"
#include "console/shell/recordeditor.h"

#include <QWidget>

#include <memory>

namespace Ui {
class PollPropertiesEditor;
}

namespace tavrel::console {

struct ConsoleContext;

class PollPropertiesEditor final : public QWidget, public EditorPane {
    Q_OBJECT
public:
    explicit PollPropertiesEditor(ConsoleContext &context, QWidget *parent = nullptr);
    ~PollPropertiesEditor() override;

    QString formName() const override { return m_editor.formName(); }
    QWidget *widget() override { return this; }
    void load() override;
    void Undo() override { m_editor.Undo(); }
    bool hasRecords() const override { return m_editor.hasRecords(); }
    void commit() override { m_editor.commit(); }

private:
    ConsoleContext &m_ctx;
    std::unique_ptr<Ui::PollPropertiesEditor> ui;
    RecordEditor m_editor;
};

} // namespace tavrel::console
