#pragma once

#include "dialogs/modern_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QtGlobal>

// What the tests of the modern dialogs share: the theme the next dialog
// reads, and its buttons as the user sees them.

// The tables name roles as the dialogs' callers think of them.
inline ButtonRole role_named(const QString &name)
{
    if (name == QLatin1String("primary"))
        return ButtonRole::Primary;
    if (name == QLatin1String("danger"))
        return ButtonRole::Danger;
    if (name == QLatin1String("normal"))
        return ButtonRole::Normal;
    qFatal("unknown role name");
}

// The buttons of the button row, left to right.
inline QList<QPushButton *> buttons_of(const ModernDialog &dialog)
{
    QList<QPushButton *> buttons;
    for (int i = 0; i < dialog.button_layout()->count(); ++i) {
        if (auto *button = qobject_cast<QPushButton *>(dialog.button_layout()->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

// The theme that dialogs built from now on take; a null string: none saved.
inline void use_theme(const QString &theme)
{
    if (theme.isNull())
        QSettings().remove(QStringLiteral("theme"));
    else
        QSettings().setValue(QStringLiteral("theme"), theme);
}
