#pragma once

#include "theme/style.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <type_traits>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

// What a text question or a choice gives back: the text and whether the
// user accepted. A rejected dialog gives an empty text and false.
struct TextAnswer
{
    QString text;
    bool ok = false;

    bool operator==(const TextAnswer &) const = default;
};

// The frameless, rounded, shadowed panel that every message, question and
// choice of the program is shown in. Its look (dark or light) follows the
// `theme` setting at the moment it is built. The column holds the title, the
// message and the button row, in that order; a derived dialog that wants
// content above the buttons gives it to add_content.
class ModernDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ModernDialog(const QString &title = QString(), const QString &message = QString(),
                          QWidget *parent = nullptr);

    // Appends a button to the button row. Without a callback, a click
    // accepts the dialog for a primary or danger button and rejects it otherwise.
    // Return gives the affirmative button, except in a dialog whose
    // affirmative button is a danger button beside a normal one: there the
    // normal button ("Cancelar") has the default and the focus.
    QPushButton *add_button(const QString &text, ButtonRole role = ButtonRole::Normal,
                            std::function<void()> callback = {});

    const QString &current_theme() const { return m_current_theme; }
    QFrame *container() const { return m_container; }
    QVBoxLayout *content_layout() const { return m_content_layout; }
    // No label when the title (or the message) was empty.
    QLabel *title_label() const { return m_title_label; }
    QLabel *msg_label() const { return m_msg_label; }
    QHBoxLayout *button_layout() const { return m_button_layout; }

protected:
    // Puts `widget` (or `layout`) in the column above the button row, below
    // what was put there before.
    void add_content(QWidget *widget);
    void add_content(QLayout *layout);

    // A button that records `value` in `choice`, then accepts the dialog:
    // for dialogs whose answer is one of several choices.
    template <typename Choice>
    QPushButton *add_choice_button(const QString &text, ButtonRole role, Choice &choice, Choice value)
    {
        return add_button(text, role, [this, &choice, value] {
            choice = value;
            accept();
        });
    }

    // Runs a dialog built on the heap modally, hands it to `read` with whether
    // it was accepted, and deletes it. A parent that goes away during the
    // nested event loop takes the dialog with it; then `read` is skipped and
    // the result is the default value.
    template <typename Dialog, typename Read> static auto run_modal(Dialog *dialog, Read read)
    {
        using Result = decltype(read(*dialog, true));
        const QPointer<Dialog> guard(dialog);
        const bool accepted = dialog->exec() == QDialog::Accepted;
        if (!guard)
            return Result();
        if constexpr (std::is_void_v<Result>) {
            read(*dialog, accepted);
            delete dialog;
        } else {
            Result result = read(*dialog, accepted);
            delete dialog;
            return result;
        }
    }

private:
    void choose_default_button();

    QString m_current_theme;
    QList<QPair<QPushButton *, ButtonRole>> m_buttons;
    QFrame *m_container = nullptr;
    QVBoxLayout *m_content_layout = nullptr;
    QLabel *m_title_label = nullptr;
    QLabel *m_msg_label = nullptr;
    QHBoxLayout *m_button_layout = nullptr;
};
