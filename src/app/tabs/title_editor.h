#pragma once

#include <QPlainTextEdit>

// The note's title above the editor: one line tall in its own font, lined
// up with the editor's text column, never scrolled. Return hands the focus
// on (the pane gives it to the editor).
class TitleEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int column_width = 800;
    static constexpr int narrow_margin = 30;

    explicit TitleEditor(QWidget *parent = nullptr);

    // Side margin for a field `width` pixels wide: centres an 800-pixel column.
    static int side_margin(int width);

Q_SIGNALS:
    void return_pressed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void update_height();
    void update_margins();
};
