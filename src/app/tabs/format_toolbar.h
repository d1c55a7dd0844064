#pragma once

#include <QPointer>
#include <QToolBar>

class NoteEditor;

// The row of formatting buttons above the tabs. Every button acts on the
// editor set last (the current tab's), looked up when it is pressed.
class FormatToolbar : public QToolBar
{
    Q_OBJECT

public:
    // Without an editor the bar has no buttons at all.
    explicit FormatToolbar(QWidget *parent = nullptr, NoteEditor *text_editor = nullptr);

    void set_text_editor(NoteEditor *text_editor);
    NoteEditor *text_editor() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _setup_actions();

    QPointer<NoteEditor> m_text_editor;
};
