#pragma once

#include <QList>
#include <QObject>
#include <QTextBlock>

class QTextEdit;
class QToolButton;

// The "Copy" button over each fenced code block of an editor: one button per
// opening fence on screen, children of the editor's viewport, placed 15 pixels
// from its right edge and centred on the fence's line. Only the lines on
// screen are read, so an edit or a scroll costs the same in a long note as in
// a short one. Buttons are made as needed and never destroyed; surplus ones
// are hidden. Reads the code-block states the highlighter gives the blocks.
class CodeCopyButtons : public QObject
{
    Q_OBJECT

public:
    static constexpr int button_width = 40;
    static constexpr int button_height = 20;
    static constexpr int right_margin = 15;
    static constexpr int copied_ms = 2000;

    explicit CodeCopyButtons(QTextEdit *editor);

    // One shown button per opening fence on screen, in its place. Edits,
    // scrolling and resizing all come down to this.
    void update_buttons();
    // Puts the lines of the block served by `button` on the clipboard, and
    // shows "Copied!" on the button for two seconds.
    void copy_code_block(QToolButton *button);

    const QList<QToolButton *> &buttons() const { return m_buttons; }

    // Opening fences from `first` to `last` in document order: a code state
    // (1 to 99) on a line that, trimmed, begins with three backticks, after a
    // line that is not code.
    static QList<QTextBlock> opening_fences(const QTextBlock &first, const QTextBlock &last);
    // The code lines after the fence at `fence_position`, up to the closing
    // fence, joined by line feeds, without image objects.
    static QString code_after(const QTextDocument *document, int fence_position);

private:
    QTextEdit *m_editor;
    QList<QToolButton *> m_buttons;
};
