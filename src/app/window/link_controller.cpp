/*
 * Ties links between notes to the window: following a link from the editor, keeping the backlinks
 * panel current, jumping to a chosen backlink's line, and offering to rewrite links after a
 * rename. It depends on the workspace's LinkIndex. Until the first scan is in, `follow` lists
 * notes from the store, backlinks come back empty, and renames are not rewritten. `open_note` is
 * the common route: it brings a tab forward or opens one, then runs a callback once the editor
 * holds that note. Renames made since the last scan are kept and replayed over the index's
 * snapshot until the next `updated` signal clears them.
 */
#include "window/link_controller.h"

#include "dialogs/modern_alert.h"
#include "dialogs/modern_confirm.h"
#include "editor/note_editor.h"
#include "sidebar/backlinks_panel.h"
#include "sidebar/sidebar.h"
#include "storage/file_manager.h"
#include "storage/note_title.h"
#include "tabs/editor_area.h"
#include "tabs/tabbed_editor_area.h"
#include "workspace/note_document.h"
#include "workspace/workspace.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

LinkController::LinkController(QWidget &window, Workspace &workspace, TabbedEditorArea &tabs, Sidebar &sidebar,
                               BacklinksPanel &backlinks, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_workspace(workspace)
    , m_tabs(tabs)
    , m_sidebar(sidebar)
    , m_backlinks(backlinks)
{
    LinkIndex &index = workspace.links();
    connect(&tabs, &TabbedEditorArea::note_link_activated, this, &LinkController::follow);
    // A finished scan already reflects every rename made before it, so the replay list is cleared
    // before the sidebar and backlinks are refreshed from the new data.
    connect(&index, &LinkIndex::updated, this, [this](const QStringList &added, const QStringList &removed) {
        m_renamed_since_scan.clear();
        m_sidebar.sync_with_disk(added, removed);
        refresh_backlinks();
    });
    // A note rewritten in place by another program changes no folder: it is
    // looked at when the user comes back to the window.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [&index](Qt::ApplicationState state) {
        // Nothing is rescanned before the index is ready.
        if (state == Qt::ApplicationActive && index.is_ready())
            index.note_changed();
    });
    connect(&backlinks, &BacklinksPanel::backlink_chosen, this, [this](const QString &source, int line) {
        // `line` is used as a zero-based block number. If it is past the end, the note still opens
        // but the cursor is not moved.
        open_note(source, [line](EditorArea &area) {
            NoteEditor *editor = area.text_editor();
            const QTextBlock block = editor->document()->findBlockByNumber(line);
            if (!block.isValid())
                return;
            editor->setTextCursor(QTextCursor(block));
            editor->ensureCursorVisible();
            editor->setFocus();
        });
    });
}

QString LinkController::update_question(int links, int notes)
{
    // For example, 5 and 2 give "¿Actualizar 5 enlaces en 2 notas?".
    return QStringLiteral("¿Actualizar %1 enlaces en %2 notas?").arg(links).arg(notes);
}

void LinkController::refresh_backlinks()
{
    const QString current = m_tabs.current_note_id();
    // With no current note or no finished scan, the panel still receives the current id, but with
    // an empty list.
    if (current.isEmpty() || !m_workspace.links().is_ready()) {
        m_backlinks.show_backlinks(current, {});
        return;
    }
    m_backlinks.show_backlinks(current, m_workspace.links().backlinks(current));
}

void LinkController::open_note(const QString &note_id, const std::function<void(EditorArea &)> &then)
{
    if (!m_tabs.bring_forward(note_id))
        m_tabs.open_from_tree(note_id, false, QString());
    // The callback runs only when the current editor actually shows `note_id`.
    EditorArea *area = m_tabs.get_current_editor();
    if (!area || !then)
        return;
    if (area->is_loading()) {
        // The connection fires once and is tied to `area`'s lifetime. The id check skips the
        // callback when the area finished loading some other note.
        connect(
            area, &EditorArea::note_loaded, area,
            [area, note_id, then] {
                if (area->current_note_id() == note_id)
                    then(*area);
            },
            Qt::SingleShotConnection);
    } else if (area->current_note_id() == note_id) {
        then(*area);
    }
}

void LinkController::follow(const NoteLink &link)
{
    // The current note is the base for resolving the link and the folder where a missing note is
    // created.
    const QString from = m_tabs.current_note_id();
    // Before the first scan is in, the notes are listed here and now.
    const NoteCatalog listed
        = m_workspace.links().is_ready() ? NoteCatalog() : NoteCatalog(m_workspace.store().note_ids());
    const NoteCatalog &catalog = m_workspace.links().is_ready() ? m_workspace.links().snapshot().catalog : listed;
    // The heading is captured by value because the callback may run later, after the editor
    // finishes loading.
    const auto go_to_heading = [heading = link.heading](EditorArea &area) {
        if (!heading.isEmpty())
            area.text_editor()->scroll_to_header(heading);
        area.text_editor()->setFocus();
    };
    if (const std::optional<QString> target = catalog.resolve(link, from)) {
        open_note(*target, go_to_heading);
        return;
    }
    const QString title = NoteTitle::of(link.target);
    // A link whose title is blank offers no note to create.
    if (title.trimmed().isEmpty())
        return;
    if (!ModernConfirm::show(&m_window, QStringLiteral("Nota nueva"), QStringLiteral("¿Crear la nota «%1»?").arg(title),
                             QStringLiteral("Crear"), QStringLiteral("Cancelar")))
        return;
    // Beside the note that holds the link.
    const QString folder = NoteCatalog::folder_of(from);
    QString reason;
    // On failure, `create_note_in` fills `reason`, which is shown in the alert.
    const std::optional<QString> created = m_sidebar.create_note_in(folder, title, &reason);
    if (!created) {
        ModernAlert::show(&m_window, QStringLiteral("Error"),
                          QStringLiteral("No se pudo crear la nota: %1").arg(reason));
        return;
    }
    // A rescan is requested so that the index learns about the new note.
    m_workspace.links().note_changed();
    open_note(*created, go_to_heading);
}

void LinkController::on_renamed(const QString &old_id, const QString &new_id)
{
    LinkIndex &index = m_workspace.links();
    // Nothing happens before the first scan or when the id did not change.
    if (!index.is_ready() || old_id == new_id)
        return;
    // The index's view, with the renames made since its last scan (rare:
    // several items dropped at once).
    std::shared_ptr<const LinkIndex::Snapshot> before = index.shared_snapshot();
    // For example, if a→b and then c→d happen before a scan, the second call first applies a→b to
    // the snapshot and its catalog, and then plans c→d on that result.
    for (const LinkRewrite::Rename &earlier : std::as_const(m_renamed_since_scan)) {
        const NoteCatalog after(LinkRewrite::renamed_ids(before->catalog.note_ids(), earlier));
        before = std::make_shared<const LinkIndex::Snapshot>(LinkRewrite::renamed_snapshot(*before, earlier, after));
    }
    const LinkRewrite::Rename rename{old_id, new_id};
    // The rename is recorded before the zero-links return, so later renames in the same interval
    // still replay it.
    m_renamed_since_scan.append(rename);
    const LinkRewrite::Plan plan = LinkRewrite::plan(*before, rename);
    if (plan.links == 0)
        return;
    if (!ModernConfirm::show(&m_window, QStringLiteral("Actualizar enlaces"),
                             update_question(plan.links, int(plan.sources.size())), QStringLiteral("Actualizar"),
                             QStringLiteral("No")))
        return;
    QStringList failed;
    // Sources carry their ids from before the rename; `rename.map` gives the id the note has now,
    // which differs when the source is the renamed note itself.
    for (const QString &source : plan.sources) {
        // An open note is rewritten in its editor, which says nothing of why it could not be.
        const Result<void> done = m_workspace.document_for(rename.map(source))
            ? (rewrite_open(source, rename, before->catalog, plan.after) ? Result<void>()
                                                                         : Result<void>(Failure::failed({})))
            : LinkRewrite::rewrite_file(m_workspace.store(), source, rename, before->catalog, plan.after);
        // Each failure is listed as «title», followed by ": message" only when a message exists.
        if (!done)
            failed << QStringLiteral("«%1»%2").arg(
                NoteTitle::of(source), done.message().isEmpty() ? QString() : QStringLiteral(": ") + done.message());
    }
    // The index is asked to rescan even when some rewrites failed.
    index.note_changed();
    if (!failed.isEmpty())
        ModernAlert::show(
            &m_window, QStringLiteral("Error"),
            QStringLiteral("No se actualizaron los enlaces de %1.").arg(failed.join(QStringLiteral(", "))));
}

bool LinkController::rewrite_open(const QString &source, const LinkRewrite::Rename &rename, const NoteCatalog &before,
                                  const NoteCatalog &after)
{
    NoteDocument *document = m_workspace.document_for(rename.map(source));
    // A document that is still loading and offers `complete_load` has that called first, so its
    // text can be rewritten now.
    if (document->load_state() == NoteDocument::LoadState::Loading && document->complete_load)
        document->complete_load();
    if (document->load_state() != NoteDocument::LoadState::Ready)
        return false;
    QTextDocument *text = document->text();
    QTextCursor cursor(text);
    // `in_code` flips on each fence line. Lines between two fences, and the fence lines
    // themselves, are left untouched.
    bool in_code = false;
    bool editing = false;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        if (NoteLinks::is_fence(line)) {
            in_code = !in_code;
            continue;
        }
        if (in_code)
            continue;
        // Edit positions are relative to the start of the line, which is why the block's position
        // is added below.
        const QList<LinkRewrite::Edit> edits
            = LinkRewrite::edits_for(line, NoteLinks::in_line(line), source, rename, before, after);
        // Back to front, so the earlier positions stay where they were.
        for (qsizetype i = edits.size() - 1; i >= 0; --i) {
            // The edit block opens only at the first change, so a note without matching links gets
            // no empty undo step.
            if (!editing) {
                cursor.beginEditBlock(); // one undo step for every link of the note
                editing = true;
            }
            // The cursor selects `length` characters starting at `start`, and `insertText`
            // replaces that selection.
            cursor.setPosition(block.position() + int(edits[i].start));
            cursor.setPosition(block.position() + int(edits[i].start + edits[i].length), QTextCursor::KeepAnchor);
            cursor.insertText(edits[i].text);
        }
    }
    if (editing)
        cursor.endEditBlock();
    // The result depends on the save's outcome: when `NoteDocument::keeps_edits` returns true for
    // it, the rewrite is reported as failed.
    return !NoteDocument::keeps_edits(document->save().outcome);
}
