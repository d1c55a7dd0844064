#pragma once

#include "dialogs/modern_dialog.h"
#include "dialogs/modern_input.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

// What a dialog showed when it came up; checks run once the command has returned.
struct DialogSeen
{
    QString kind;
    QString title;
    QString message;
    QString text; // the input field's text, for a ModernInput
};

using DialogStep = std::function<void(ModernDialog &)>;

// A command blocks in the dialog's exec(), so its answers are queued before
// the call and given from a timer that runs inside the dialog's event loop.
// A dialog beyond the queue (or one a step left open) is recorded and
// rejected, so an unexpected dialog fails the checks instead of hanging.
// Only the newest instance answers, so a test can queue a second round
// while the first one's record is still being checked.
class DialogAnswers
{
public:
    explicit DialogAnswers(QList<DialogStep> steps = {})
        : m_steps(std::move(steps))
        , m_previous(s_newest)
    {
        s_newest = this;
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start();
    }
    ~DialogAnswers() { s_newest = m_previous; }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    QList<DialogSeen> seen;
    bool left_open = false;

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A progress dialog asks nothing: it closes when its work ends.
        if (!modal || m_busy || s_newest != this || qobject_cast<QProgressDialog *>(modal))
            return;
        m_busy = true;
        auto *dialog = qobject_cast<ModernDialog *>(modal);
        DialogSeen record{QString::fromLatin1(modal->metaObject()->className()), {}, {}, {}};
        if (dialog) {
            record.title = dialog->title_label() ? dialog->title_label()->text() : QString();
            record.message = dialog->msg_label() ? dialog->msg_label()->text() : QString();
            if (const auto *input = qobject_cast<ModernInput *>(dialog))
                record.text = input->input()->text();
        }
        seen << record;
        const QPointer<QWidget> guard(modal);
        if (dialog && !m_steps.isEmpty())
            m_steps.takeFirst()(*dialog);
        if (guard && guard->isVisible()) {
            left_open = true;
            if (auto *plain = qobject_cast<QDialog *>(guard.data()))
                plain->reject();
            else
                guard->close();
        }
        m_busy = false;
    }

    static inline DialogAnswers *s_newest = nullptr;
    QList<DialogStep> m_steps;
    DialogAnswers *m_previous;
    QTimer m_timer;
    bool m_busy = false;
};

// Buttons are found by their text, the way a user tells them apart.
inline QPushButton *button_named(ModernDialog &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Clicks the button a user would; a missing button leaves the dialog open,
// which DialogAnswers reports through left_open.
inline DialogStep press(const QString &button_text)
{
    return [button_text](ModernDialog &dialog) {
        if (QPushButton *button = button_named(dialog, button_text))
            button->click();
    };
}

// Closes a notice, whichever its button: "Aceptar" (information) or "Cerrar" (alert).
inline DialogStep dismiss()
{
    return [](ModernDialog &dialog) {
        for (const QString &text : {QStringLiteral("Aceptar"), QStringLiteral("Cerrar")}) {
            if (QPushButton *button = button_named(dialog, text)) {
                button->click();
                return;
            }
        }
    };
}

// Puts `text` into a question's field and accepts it.
inline DialogStep fill_and_accept(const QString &text)
{
    return [text](ModernDialog &dialog) {
        if (auto *input = qobject_cast<ModernInput *>(&dialog))
            input->input()->setText(text);
        press(QStringLiteral("Aceptar"))(dialog);
    };
}
