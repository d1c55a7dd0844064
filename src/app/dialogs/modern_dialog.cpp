#include "dialogs/modern_dialog.h"

#include "base/app_settings.h"
#include "dialogs/window_translucency.h"

#include "theme/style.h"
#include "theme/themes.h"

#include <QColor>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Look
{
    const char *panel_bg;
    const char *panel_border;
    const char *title_text;
    const char *message_text;
    int shadow_alpha;
};

constexpr Look dark_look{"#18181b", "#3f3f46", "#e4e4e7", "#a1a1aa", 100};
constexpr Look light_look{"#ffffff", "#e4e4e7", "#18181b", "#52525b", 40};

constexpr int shadow_blur = 24;
constexpr int shadow_offset_y = 8;
constexpr int panel_min_width = 380;

} // namespace

ModernDialog::ModernDialog(const QString &title, const QString &message, QWidget *parent)
    : QDialog(parent)
    , m_current_theme(AppSettings::theme())
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    // Without a compositor the rounded corners and the shadow's margin would
    // be black: the panel then fills a plain rectangular window.
    const bool translucent = windows_can_be_translucent();
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    // Without a title bar the window manager has no name to show or read out.
    setWindowTitle(title);

    const Look &look = ThemeManager::is_dark_theme(m_current_theme) ? dark_look : light_look;

    // The transparent margin leaves the drop shadow room to be drawn: the
    // window clips whatever a child paints outside it.
    auto *outer = new QVBoxLayout(this);
    if (translucent)
        outer->setContentsMargins(shadow_blur, shadow_blur - shadow_offset_y, shadow_blur,
                                  shadow_blur + shadow_offset_y);
    else
        outer->setContentsMargins(0, 0, 0, 0);

    m_container = new QFrame(this);
    m_container->setObjectName(QStringLiteral("ModernDialogPanel"));
    // A rule for every QFrame, so frames inside the panel (the selection
    // list) take its look too; labels, which are frames, turn the border off
    // for themselves.
    m_container->setStyleSheet(QStringLiteral("QFrame {\n"
                                              "    background-color: %1;\n"
                                              "    border: 1px solid %2;\n"
                                              "    border-radius: %3px;\n"
                                              "}\n")
                                   .arg(QLatin1String(look.panel_bg), QLatin1String(look.panel_border))
                                   .arg(translucent ? 14 : 0));
    // Keeps short questions from wrapping into a narrow column.
    m_container->setMinimumWidth(panel_min_width);
    outer->addWidget(m_container);

    if (translucent) {
        auto *shadow = new QGraphicsDropShadowEffect(m_container);
        shadow->setBlurRadius(shadow_blur);
        shadow->setColor(QColor(0, 0, 0, look.shadow_alpha));
        shadow->setOffset(0, shadow_offset_y);
        m_container->setGraphicsEffect(shadow);
    }

    m_content_layout = new QVBoxLayout(m_container);
    m_content_layout->setContentsMargins(24, 24, 24, 24);
    m_content_layout->setSpacing(16);

    if (!title.isEmpty()) {
        m_title_label = new QLabel(title, m_container);
        m_title_label->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 600; border: none;")
                                         .arg(QLatin1String(look.title_text)));
        m_content_layout->addWidget(m_title_label);
    }
    if (!message.isEmpty()) {
        m_msg_label = new QLabel(message, m_container);
        m_msg_label->setWordWrap(true);
        m_msg_label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; border: none; line-height: 1.5;")
                                       .arg(QLatin1String(look.message_text)));
        m_content_layout->addWidget(m_msg_label);
    }

    m_button_layout = new QHBoxLayout;
    m_button_layout->addStretch();
    m_content_layout->addLayout(m_button_layout);
}

void ModernDialog::add_content(QWidget *widget)
{
    m_content_layout->insertWidget(m_content_layout->indexOf(m_button_layout), widget);
}

void ModernDialog::add_content(QLayout *layout)
{
    m_content_layout->insertLayout(m_content_layout->indexOf(m_button_layout), layout);
}

QPushButton *ModernDialog::add_button(const QString &text, ButtonRole role, std::function<void()> callback)
{
    auto *button = new QPushButton(text, m_container);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(34);
    button->setStyleSheet(button_style(m_current_theme, role));
    m_button_layout->addWidget(button);

    const bool affirmative = role == ButtonRole::Primary || role == ButtonRole::Danger;
    if (callback) {
        connect(button, &QPushButton::clicked, this, [callback = std::move(callback)] { callback(); });
    } else if (affirmative) {
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    } else {
        connect(button, &QPushButton::clicked, this, &QDialog::reject);
    }
    m_buttons.append({button, role});
    choose_default_button();
    return button;
}

void ModernDialog::choose_default_button()
{
    QPushButton *safe = nullptr;
    QPushButton *affirmative = nullptr;
    bool dangerous = false;
    for (const auto &[button, role] : std::as_const(m_buttons)) {
        if (role == ButtonRole::Normal && !safe)
            safe = button;
        if (role != ButtonRole::Normal)
            affirmative = button;
        dangerous = dangerous || role == ButtonRole::Danger;
    }
    QPushButton *chosen = dangerous && safe ? safe : affirmative;
    for (const auto &[button, role] : std::as_const(m_buttons))
        button->setDefault(button == chosen);
    // A focused button takes Return in a dialog, so the safe one gets the
    // focus too; otherwise the focus stays where the dialog puts it.
    if (dangerous && safe)
        safe->setFocus();
}
