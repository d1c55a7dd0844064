/*
 * Shows one note in a pane made of a title editor and a text editor. The pane holds at most one
 * NoteDocument, got from the workspace in take_document, which wires its callbacks and signals,
 * and given back in release_document, which cuts them. Theme changes wait while the pane is hidden
 * and are applied in showEvent. The pane also handles reloads after outside edits, notes deleted
 * outside, attachments and wheel scrolling over the title.
 */
#include "tabs/editor_area.h"

#include "base/app_settings.h"
#include "base/background.h"
#include "base/log_line.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_confirm.h"
#include "editor/attachments.h"
#include "editor/highlighter.h"
#include "editor/markdown_line_styler.h"
#include "editor/note_editor.h"
#include "storage/file_manager.h"
#include "storage/note_title.h"
#include "tabs/empty_pane_hint.h"
#include "tabs/title_editor.h"
#include "theme/themes.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

QString EditorArea::centred_notice(const QString &heading, const QString &text)
{
    // Heading and text are HTML-escaped, so a name holding "<" or "&" shows as typed; the
    // paragraph is added only when the text is not empty.
    QString html = QStringLiteral("<h1 style='color: gray; text-align: center; margin-top: 50px;'>%1</h1>")
                       .arg(heading.toHtmlEscaped());
    if (!text.isEmpty())
        html += QStringLiteral("<p style='color: gray; text-align: center;'>%1</p>").arg(text.toHtmlEscaped());
    return html;
}

EditorArea::EditorArea(Workspace &workspace, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
{
    // The default attachment chooser is a file dialog; it is held in a member so that another
    // chooser can take its place.
    choose_attachment = [](QWidget *dialog_parent) {
        return QFileDialog::getOpenFileName(dialog_parent, QStringLiteral("Adjuntar Archivo"));
    };
    setup_ui();
    // Until a note is taken, relative links resolve from the vault root; the trailing slash makes
    // the root resolve as a folder.
    m_text_editor->document()->setBaseUrl(QUrl::fromLocalFile(workspace.store().root_path() + QLatin1Char('/')));
}

EditorArea::~EditorArea()
{
    // The workspace's record of the document goes with the view.
    release_document();
    stop_lexing_ahead();
}

void EditorArea::setup_ui()
{
    setAccessibleName(QStringLiteral("Panel de la nota"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title_edit = new TitleEditor(this);
    m_title_edit->setObjectName(QStringLiteral("TitleEdit"));
    m_title_edit->setPlaceholderText(QStringLiteral("Título"));
    QFont title_font = m_title_edit->font();
    title_font.setPointSize(24);
    title_font.setBold(true);
    m_title_edit->setFont(title_font);
    m_title_edit->setReadOnly(true);
    m_title_edit->installEventFilter(this);

    m_text_editor = new NoteEditor(&m_workspace.store(), this);
    // Without a note there is nothing to type into: what is typed would
    // have nowhere to be saved.
    m_text_editor->setReadOnly(true);
    m_hint = new EmptyPaneHint(*m_text_editor);
    // Return in the title moves the cursor into the text.
    connect(m_title_edit, &TitleEditor::return_pressed, m_text_editor, qOverload<>(&QWidget::setFocus));
    connect(m_text_editor, &NoteEditor::status_message, this,
            [this](const QString &text) { Q_EMIT status_message(text, 4000); });
    // The user's first edit of a note still arriving: the rest of it goes
    // in first, so no loaded chunk ever lands after (or inside) an edit.
    connect(m_text_editor, &NoteEditor::edit_while_loading, this, &EditorArea::complete_load_now);
    apply_current_theme();

    layout->addWidget(m_title_edit);
    layout->addWidget(m_text_editor, 1);
}

MarkdownHighlighter *EditorArea::highlighter() const
{
    return m_text_editor->highlighter();
}

void EditorArea::apply_current_theme()
{
    switch_theme(AppSettings::theme());
}

void EditorArea::switch_theme(const QString &theme, const std::optional<QString> &text_color,
                              const std::optional<QString> &global_bg)
{
    // Re-styling a long note takes a while; a tab behind another one takes
    // its theme when it is shown, so that switching themes with many tabs
    // open costs one tab.
    m_pending_theme = PendingTheme{theme, AppSettings::custom_colors().editor_bg, text_color, global_bg};
    if (isVisible())
        apply_pending_theme();
    // The title's style sheet is set at once, whether the pane is shown or hidden.
    m_title_edit->setStyleSheet(
        ThemeManager::get_title_style(theme, global_bg.value_or(QString()), text_color.value_or(QString())));
}

void EditorArea::apply_pending_theme()
{
    if (!m_pending_theme)
        return;
    const PendingTheme look = std::move(*m_pending_theme);
    // Cleared before applying, so a later show finds nothing pending and the same look is not
    // applied twice.
    m_pending_theme.reset();
    m_text_editor->apply_theme(look.theme, look.editor_bg, look.text_color, look.global_bg);
}

void EditorArea::showEvent(QShowEvent *event)
{
    apply_pending_theme();
    QWidget::showEvent(event);
}

// ---- The document shown ------------------------------------------------------------

void EditorArea::take_document(const QString &note_id)
{
    // Taking the note already shown keeps its document and its text as they are.
    if (m_document && m_document->note_id() == note_id)
        return;
    release_document();
    m_hint->hide();
    m_document = m_workspace.open_document(note_id, m_text_editor->document());
    // confirm_replace answers no when the pane has no confirm_replace handler set.
    m_document->complete_load = [this] { complete_load_now(); };
    m_document->confirm_replace = [this] { return confirm_replace && confirm_replace(note_name()); };
    connect(m_document, &NoteDocument::status_message, this, &EditorArea::status_message);
    connect(m_document, &NoteDocument::note_id_changed, this, &EditorArea::on_note_id_changed);
    connect(m_document, &NoteDocument::reload_wanted, this, &EditorArea::reload_from_disk);
    connect(m_document, &NoteDocument::deleted_outside, this, &EditorArea::on_deleted_outside);
}

void EditorArea::release_document()
{
    if (!m_document)
        return;
    NoteDocument *document = m_document;
    // The member is cleared before closing, so anything the close sets off sees no document; the
    // disconnect drops every connection from the document to this pane.
    m_document = nullptr;
    disconnect(document, nullptr, this, nullptr);
    m_workspace.close_document(document);
}

std::optional<QString> EditorArea::current_note_id() const
{
    return m_document ? std::optional<QString>(m_document->note_id()) : std::nullopt;
}

bool EditorArea::can_edit() const
{
    return m_document && m_document->load_state() != NoteDocument::LoadState::Unreadable;
}

bool EditorArea::has_unsaved_changes() const
{
    return m_document && m_document->is_modified();
}

void EditorArea::on_note_id_changed(const QString &note_id)
{
    m_text_editor->set_note_path(note_id);
    m_title_edit->setPlainText(NoteTitle::of(note_id));
    set_base_url(note_id);
    Q_EMIT note_id_changed(note_id);
}

void EditorArea::set_base_url(const QString &note_id)
{
    // Relative links then resolve beside the note, from the folder of its absolute path with a
    // trailing slash.
    const QString folder = QFileInfo(m_workspace.store().get_abs_path(note_id)).path();
    m_text_editor->document()->setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
}

// ---- Saving ------------------------------------------------------------------------

std::optional<QString> EditorArea::save_current_note()
{
    if (!m_document)
        return std::nullopt;
    // The title is read before saving and returned whatever the save outcome; only a pane without
    // a note gives nullopt.
    const QString title = m_title_edit->toPlainText();
    save();
    return title;
}

EditorArea::SaveOutcome EditorArea::save()
{
    if (!m_document)
        return SaveOutcome::NoNote;
    const NoteDocument::SaveResult result = m_document->save();
    if (result.outcome == SaveOutcome::Unchanged)
        Q_EMIT status_message(QStringLiteral("Sin cambios que guardar."), 2000);
    return result.outcome;
}

// ---- Other states ------------------------------------------------------------------

void EditorArea::show_folder_placeholder(const QString &title)
{
    m_hint->hide();
    m_title_edit->setPlainText(title);
    m_title_edit->setReadOnly(true);
    m_text_editor->setHtml(
        centred_notice(QStringLiteral("Carpeta: %1").arg(title), QStringLiteral("Esta es una carpeta.")));
    m_text_editor->setReadOnly(true);
    // Marked unmodified so that the notice is not taken as an edit.
    m_text_editor->document()->setModified(false);
}

void EditorArea::clear()
{
    // The load under way is stopped and any view to restore is forgotten before the document is
    // released; then the widgets are emptied and made read-only, and the hint is shown.
    drop_load_under_way();
    m_restore_view.reset();
    release_document();
    if (m_text_editor->is_loading())
        m_text_editor->set_loading_state(false);
    m_title_edit->clear();
    m_text_editor->clear();
    m_text_editor->document()->setModified(false);
    m_text_editor->set_note_path(QString());
    m_text_editor->setReadOnly(true);
    m_hint->show();
}

void EditorArea::load_recovered(const QString &note_id, const QString &title, const QString &text)
{
    load_note(note_id, false, title);
    m_recovered_text = text;
}

QString EditorArea::note_name() const
{
    return m_document ? m_document->title() : QString();
}

// ---- Changes made by other programs ------------------------------------------------

void EditorArea::reload_from_disk()
{
    // Unsaved edits win over the disk: the reload is skipped and the text is kept.
    if (!m_document || has_unsaved_changes())
        return;
    // The cursor position and scroll value are kept so that the reloaded text can come back at the
    // same place.
    m_restore_view
        = std::make_pair(m_text_editor->textCursor().position(), m_text_editor->verticalScrollBar()->value());
    drop_load_under_way();
    begin_loading(m_title_edit->toPlainText());
}

void EditorArea::on_deleted_outside()
{
    // An unreadable note is left as it is.
    if (!m_document || m_document->load_state() == NoteDocument::LoadState::Unreadable)
        return;
    if (has_unsaved_changes()) {
        // With edits pending, only a notice is shown for 8 seconds; the next save writes the file
        // anew.
        Q_EMIT status_message(
            QStringLiteral("«%1» se eliminó fuera de Nodra; al guardar se creará de nuevo.").arg(note_name()), 8000);
        return;
    }
    if (!ModernConfirm::show(
            this, QStringLiteral("Nota eliminada"),
            QStringLiteral("«%1» se eliminó fuera de Nodra.\n¿Guardarla de nuevo con el texto abierto?")
                .arg(note_name()),
            QStringLiteral("Guardar"), QStringLiteral("No guardar"))) {
        Q_EMIT status_message(QStringLiteral("«%1» ya no existe en el disco.").arg(note_name()), 5000);
        return;
    }
    // The dialog ran an event loop: the note may have been closed meanwhile.
    if (!m_document)
        return;
    // The open text matches what was loaded; marking it modified gives save something to write.
    m_text_editor->document()->setModified(true);
    save();
}

// ---- Attachments and the wheel ---------------------------------------------------------

void EditorArea::attach_file()
{
    // Checked before the dialog, so the user is not asked for a file with nowhere to link it.
    if (!can_edit() || m_text_editor->isReadOnly()) {
        ModernAlert::show(this, QStringLiteral("Sin Selección"),
                          QStringLiteral("Por favor seleccione una nota para adjuntar el archivo."));
        return;
    }
    // The QPointer becomes null if the document object is destroyed while the dialog runs.
    const QPointer<NoteDocument> document = m_document;
    const QString path = choose_attachment(this);
    // The dialog ran an event loop: the note may have been closed, reloaded
    // or put in read mode meanwhile, and a link needs the whole note.
    if (path.isEmpty() || !document || document != m_document || !can_edit() || m_text_editor->isReadOnly())
        return;
    complete_load_now();
    const Attachments::Outcome outcome = Attachments::attach(m_workspace.store(), path);
    if (outcome.link) {
        // The link goes in at the text cursor, after the rest of the note has been loaded.
        m_text_editor->textCursor().insertText(*outcome.link);
        return;
    }
    ModernAlert::show(this, QStringLiteral("Error"),
                      QStringLiteral("No se pudo adjuntar el archivo: %1").arg(outcome.error));
}

bool EditorArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title_edit && event->type() == QEvent::Wheel) {
        // Wheel turns over the title scroll the text and are consumed, so the title never scrolls
        // itself.
        m_text_editor->manual_scroll(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditorArea::wheelEvent(QWheelEvent *event)
{
    // Wheel turns anywhere else in the pane scroll the text too.
    m_text_editor->manual_scroll(event);
    event->accept();
}
