/*
 * Builds the formatting buttons once, at construction, from the editor passed in. Each button is a
 * QAction whose label font shows its effect and whose trigger runs one NoteEditor command on
 * whatever editor m_text_editor points to at that moment. set_text_editor only swaps that pointer,
 * so the buttons built at first serve every later editor. The toolbar filters key presses on its
 * own buttons so that Enter and Return press them as Space does.
 */
#include "tabs/format_toolbar.h"

#include "editor/note_editor.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QToolButton>

#include <functional>

namespace {

// The font style a button's label is drawn in; Normal leaves bold, italic and underline all off.
enum class Look { Normal, Bold, Italic, Underline };

} // namespace

FormatToolbar::FormatToolbar(QWidget *parent, NoteEditor *text_editor)
    : QToolBar(QStringLiteral("Barra de Formato"), parent)
    , m_text_editor(text_editor)
{
    setObjectName(QStringLiteral("FormatToolbarV2"));
    setAccessibleName(QStringLiteral("Barra de Formato"));
    setMovable(false);
    setVisible(true);
    // Setup returns at once without an editor, and set_text_editor never calls it again, so this
    // is the only chance to build the buttons.
    _setup_actions();
}

void FormatToolbar::set_text_editor(NoteEditor *text_editor)
{
    m_text_editor = text_editor;
}

NoteEditor *FormatToolbar::text_editor() const
{
    return m_text_editor;
}

bool FormatToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // A tool button answers Space only; a keyboard user expects Enter too.
    if (event->type() == QEvent::KeyPress) {
        // Only the buttons made in _setup_actions install this filter; returning true consumes the
        // key so nothing else handles it as well.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (auto *button = qobject_cast<QToolButton *>(watched);
            button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

void FormatToolbar::_setup_actions()
{
    if (!m_text_editor)
        return;
    // Returns the new action so a caller can adjust it further, as the highlight button does with
    // its icon.
    auto add = [this](const QString &text, Look look, const QString &tooltip,
                      const std::function<void(NoteEditor &)> &command) {
        QAction *action = addAction(text);
        QFont font = action->font();
        font.setBold(look == Look::Bold);
        font.setItalic(look == Look::Italic);
        font.setUnderline(look == Look::Underline);
        action->setFont(font);
        action->setToolTip(tooltip);
        // The editor is read when the button is pressed, not when it was built; being a QPointer,
        // it reads null once that editor is destroyed, and the press then does nothing.
        connect(action, &QAction::triggered, this, [this, command] {
            if (m_text_editor)
                command(*m_text_editor);
        });
        // The letters alone say little to a screen reader. Tab reaches each
        // button; Space, Enter or Return presses it.
        if (QWidget *button = widgetForAction(action)) {
            button->setAccessibleName(tooltip);
            // TabFocus: a mouse click does not move the focus onto the button.
            button->setFocusPolicy(Qt::TabFocus);
            button->installEventFilter(this);
        }
        return action;
    };
    add(QStringLiteral("↶"), Look::Bold, QStringLiteral("Deshacer"), [](NoteEditor &e) { e.undo(); });
    add(QStringLiteral("↷"), Look::Bold, QStringLiteral("Rehacer"), [](NoteEditor &e) { e.redo(); });
    addSeparator();
    add(QStringLiteral("N"), Look::Bold, QStringLiteral("Negrita (Bold)"), [](NoteEditor &e) { e.toggle_bold(); });
    add(QStringLiteral("K"), Look::Italic, QStringLiteral("Cursiva (Italic)"),
        [](NoteEditor &e) { e.toggle_italic(); });
    add(QStringLiteral("S"), Look::Underline, QStringLiteral("Subrayado (Underline)"),
        [](NoteEditor &e) { e.toggle_underline(); });
    // fromTheme gives a null icon when the theme has none; the button then shows the crayon as
    // text and gets no icon.
    const QIcon highlight_icon = QIcon::fromTheme(QStringLiteral("format-text-highlight"));
    QAction *highlight
        = add(highlight_icon.isNull() ? QStringLiteral("🖍") : QStringLiteral("Resaltar"), Look::Normal,
              QStringLiteral("Resaltar (Highlight)"), [](NoteEditor &e) { e.toggle_highlight(); });
    if (!highlight_icon.isNull())
        highlight->setIcon(highlight_icon);
    addSeparator();
    // Adds H1, H2 and H3; each command captures its own level by value.
    for (int level = 1; level <= 3; ++level) {
        add(QStringLiteral("H%1").arg(level), Look::Bold, QStringLiteral("Título %1").arg(level),
            [level](NoteEditor &e) { e.toggle_header(level); });
    }
    addSeparator();
    add(QStringLiteral("Tabla"), Look::Normal, QStringLiteral("Insertar Tabla (2x2)"),
        [](NoteEditor &e) { e.insert_table(2, 2); });
    add(QStringLiteral("Índice"), Look::Bold, QStringLiteral("Insertar Índice (TOC)"),
        [](NoteEditor &e) { e.generate_toc(); });
    add(QStringLiteral("Code"), Look::Bold, QStringLiteral("Insertar Bloque de Código (Python)"),
        [](NoteEditor &e) { e.insert_code_block(QStringLiteral("python")); });
}
