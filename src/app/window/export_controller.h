#pragma once

#include "window/command_runner.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class FileManager;
class QWidget;
class Sidebar;
class Workspace;

// The window's export commands (PDF, ODT and DOCX). One note is rendered on a worker thread
// behind a busy dialog; a selection of notes becomes a ZIP of PDFs, also on a
// worker thread, behind a progress dialog that can cancel it. Only one export
// runs at a time, and each holds the vault's store until it ends.
class ExportController : public QObject
{
    Q_OBJECT

public:
    // `window` parents the dialogs; the notes come from `workspace`, a
    // selection of several from `sidebar`.
    ExportController(QWidget *window, Workspace &workspace, Sidebar &sidebar, QObject *parent = nullptr);
    ~ExportController() override;

    // "Exportar PDF": the note, or the sidebar's selection when it holds more than one item.
    void export_note_pdf(const QString &note_id);
    void export_multiple_pdf(const QList<QPair<QString, QString>> &selection);
    // "Exportar Documento...": `text` (the tab's text as it would be saved,
    // unsaved edits included) as ODT or DOCX, on a worker thread.
    void export_note_doc(const QString &note_id, const QString &text);
    bool is_exporting() const { return m_runner->is_running(); }

    // The file chosen in a save dialog, or an empty string; replaceable so
    // tests need no real file dialog.
    CommandRunner::SaveFileChooser choose_save_file = CommandRunner::system_save_file_chooser();

    // The proposed file name for a note's PDF: its title without the
    // characters that file names should not carry.
    static QString proposed_pdf_name(const QString &note_id);

Q_SIGNALS:
    // A notice for the status bar and how long to show it, in milliseconds.
    void status_message(const QString &text, int timeout);
    // An export has ended and its result has been shown.
    void export_done();

private:
    // The chosen path with `extension` appended when it does not end in it, or empty.
    QString ask_output(const QString &caption, const QString &proposed, const QString &filter,
                       const QString &extension);
    static CommandRunner::Dialog busy_dialog(const QString &label);

    QWidget *m_window;
    Workspace &m_workspace;
    Sidebar &m_sidebar;
    CommandRunner *m_runner;
};
