#pragma once

#include "dialogs/modern_info.h"

// An error notice: a message with one red "Cerrar" button.
class ModernAlert : public ModernInfo
{
    Q_OBJECT

public:
    ModernAlert(const QString &title, const QString &message, QWidget *parent = nullptr);

    // Shows the error modally and returns when it closes.
    static void show(QWidget *parent, const QString &title, const QString &message);
    using ModernInfo::show;
};
