#pragma once

#include <QString>

class MainWindow;

// Puts a theme into effect on every themed part of the main window.
class UiThemeMixin
{
public:
    void switch_theme(const QString &theme_name);

protected:
    ~UiThemeMixin() = default;

private:
    MainWindow &self();
};
