#pragma once

class MainWindow;

// Builds the main window's layout: title bar, format tool bar, and the
// splitter with the sidebar and the tabs; the status bar below.
class UiSetupMixin
{
public:
    void setup_ui();

protected:
    ~UiSetupMixin() = default;

private:
    MainWindow &self();
};
