// Pictures and tables as objects in the editor's document: rendering them
// without an edit of the user's, appending a note's chunks while it loads,
// and the pictures' images as they arrive from the loading threads.
#include "editor/note_editor.h"

#include "editor/image_cache.h"
#include "editor/image_objects.h"
#include "editor/table_objects.h"
#include "storage/file_manager.h"

#include <QAbstractUndoItem>
#include <QHash>
#include <QTextBlock>
#include <QTextDocumentFragment>

#include <algorithm>
#include <utility>

namespace {

// Rendering pictures and tables into the note is not an edit of the user's:
// it never empties the undo history and leaves the modified flag as it was.
// Qt empties the history when undo is turned off, so undo is turned off only
// while there is nothing to undo (a note just loaded). Otherwise the
// rendering is recorded, as one step: left out of the history, the objects
// it puts into the text would shift the text of the recorded steps away from
// the positions they name. Undoing that step only takes the rendering back;
// the note's Markdown is the same with or without it.
class RenderingEdit
{
public:
    explicit RenderingEdit(QTextDocument *document)
        : m_document(document)
        , m_cursor(document)
        , m_modified(document->isModified())
        , m_quiet(document->isUndoRedoEnabled() && document->availableUndoSteps() == 0)
    {
        if (m_quiet)
            document->setUndoRedoEnabled(false);
        else
            m_cursor.beginEditBlock();
    }
    ~RenderingEdit()
    {
        if (m_quiet)
            m_document->setUndoRedoEnabled(true);
        else
            m_cursor.endEditBlock();
        if (m_document->isModified() != m_modified)
            m_document->setModified(m_modified);
    }
    RenderingEdit(const RenderingEdit &) = delete;
    RenderingEdit &operator=(const RenderingEdit &) = delete;

private:
    QTextDocument *m_document;
    QTextCursor m_cursor;
    bool m_modified;
    bool m_quiet;
};

// An undo item whose undoing makes a change. Qt records nothing while it
// undoes, so pushing the item and undoing it at once puts the change into
// the document without an undo step, while the steps before it stay.
class UnrecordedChange : public QAbstractUndoItem
{
public:
    explicit UnrecordedChange(std::function<void()> change)
        : m_change(std::move(change))
    {
    }
    void undo() override
    {
        if (m_change)
            std::exchange(m_change, nullptr)();
    }
    void redo() override { }

private:
    std::function<void()> m_change;
};

} // namespace

void NoteEditor::render_images(int start, int end)
{
    const RenderingEdit quiet(document());
    ImageObjects::insert_after_links(document(), start, end);
}

void NoteEditor::render_tables(int start, int end)
{
    const RenderingEdit quiet(document());
    TableObjects::render_tables(document(), start, end);
}

void NoteEditor::append_chunk(const QString &chunk)
{
    // The chunk is rendered in a document of its own, where no layout runs,
    // and goes in as one piece: every table made in the editor's document
    // would make Qt lay the text out again.
    QTextDocument chunk_document;
    chunk_document.setUndoRedoEnabled(false);
    QTextCursor(&chunk_document).insertText(chunk);
    ImageObjects::insert_after_links(&chunk_document);
    // A line the chunk boundary cut is no table line: its first part is
    // already text in the editor.
    if (document()->lastBlock().text().isEmpty())
        TableObjects::render_tables(&chunk_document);
    else if (chunk_document.blockCount() > 1)
        TableObjects::render_tables(&chunk_document, chunk_document.firstBlock().next().position());

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const QTextDocumentFragment fragment(&chunk_document);
    if (!document()->isUndoRedoEnabled() || document()->availableUndoSteps() == 0) {
        const RenderingEdit quiet(document());
        cursor.insertFragment(fragment);
        return;
    }
    // The user has edited the part loaded so far (the owner should have
    // completed the load first). The chunk must not become an undo step:
    // undoing it would take loaded text away, and a save would then cut the
    // note short; nor may the user's history be emptied. At the end of the
    // note it shifts no position a recorded step names, so it can go in
    // unrecorded. Only redo steps are lost, as with any change.
    const bool modified = document()->isModified();
    document()->appendUndoItem(new UnrecordedChange([&] { cursor.insertFragment(fragment); }));
    document()->undo();
    document()->clearUndoRedoStacks(QTextDocument::RedoStack);
    if (document()->isModified() != modified)
        document()->setModified(modified);
}

QVariant NoteEditor::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextEdit::loadResource(type, name);
    const QString key = ImageObjects::image_key(name);
    ImageCache &cache = ImageCache::instance();
    if (cache.contains(key)) {
        if (!cache.image(key).isNull())
            return display_image(cache.image(key));
        // A picture that could not be read shows the small file icon Qt
        // shows for it; given nothing, Qt would look for the file and probe
        // every image plugin again at each layout of its line.
        static const QPixmap missing(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        return missing;
    }
    // Every editor that asks is told when the picture arrives, also when
    // another editor started the load (the cache starts it only once).
    cache.request(key, m_store ? m_store->root_path() : QString(), this,
                  [this](const QString &path, const QImage &image) { _on_image_loaded(path, image); });
    // One pixmap per theme, shared by every picture still on its way (or missing).
    static QHash<QString, QPixmap> placeholders;
    auto found = placeholders.constFind(m_theme);
    if (found == placeholders.constEnd())
        found = placeholders.insert(m_theme, QPixmap::fromImage(ImageCache::placeholder(m_theme)));
    return *found;
}

QPixmap NoteEditor::display_image(const QImage &image) const
{
    // A pixmap: the layout asks for the picture's size at every pass over
    // its line, and would otherwise convert the image to a pixmap each time.
    if (image.isNull())
        return QPixmap();
    const int width = std::max(1, int(std::min(image.width(), column_width) * m_image_scale));
    return QPixmap::fromImage(width == image.width() ? image : image.scaledToWidth(width, Qt::SmoothTransformation));
}

void NoteEditor::_on_image_loaded(const QString &path, const QImage &image)
{
    // A picture that cannot be found keeps its placeholder: nothing to lay out.
    if (image.isNull())
        return;
    document()->addResource(QTextDocument::ImageResource, QUrl::fromLocalFile(path), display_image(image));
    document()->addResource(QTextDocument::ImageResource, QUrl(path), display_image(image));
    // Pictures arrive one by one from the loading threads: the lines that
    // show them are laid out again once per pass of the event loop.
    m_arrived_images.insert(path);
    m_arrived_images_timer.start();
}

void NoteEditor::lay_out_arrived_images()
{
    if (m_arrived_images.isEmpty())
        return;
    const ImageCache &cache = ImageCache::instance();
    int first = -1;
    int last = -1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl url = document()->baseUrl().resolved(QUrl(format.toImageFormat().name()));
            const QString key = ImageObjects::image_key(url);
            if (!m_arrived_images.contains(key) || !cache.contains(key))
                continue;
            document()->addResource(QTextDocument::ImageResource, url, display_image(cache.image(key)));
            first = first < 0 ? it.fragment().position() : first;
            last = it.fragment().position() + it.fragment().length();
        }
    }
    m_arrived_images.clear();
    if (first >= 0) {
        document()->markContentsDirty(first, last - first);
        viewport()->update();
    }
}

void NoteEditor::update_image_sizes()
{
    // Pictures are sized by the images the document holds, not by their
    // formats: resizing them is then no edit, never an undo step and never a
    // reason to save the note.
    const ImageCache &cache = ImageCache::instance();
    QSet<QString> names;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                names.insert(format.toImageFormat().name());
        }
    }
    for (const QString &name : std::as_const(names)) {
        // The document looks resources up by the name resolved against its base.
        const QUrl url = document()->baseUrl().resolved(QUrl(name));
        const QString key = ImageObjects::image_key(url);
        if (cache.contains(key))
            document()->addResource(QTextDocument::ImageResource, url, display_image(cache.image(key)));
    }
    document()->markContentsDirty(0, document()->characterCount());
}
