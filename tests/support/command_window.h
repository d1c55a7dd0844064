/*
 * Opens the real MainWindow on a three-note vault and replaces the export and backup save dialogs
 * with a lambda that returns answer. The lambda also records each dialog's caption, proposed file
 * name and filter. Tests build it, call ready() before driving the window, then wrap commands in
 * export_and_wait or backup_and_wait and use select() to pick tree items.
 */
#pragma once

#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "window/backup_controller.h"
#include "window/export_controller.h"
#include "window/main_window.h"

#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>

// The real window on a small vault, shown, its first note loaded; the save
// dialog answers with `answer` (a path) when asked.
struct CommandWindow
{
    VaultFixture vault;
    QTemporaryDir out_dir;
    // Declared before window, so output stays captured until the window has been destroyed.
    CoutCapture out;
    // Declared after vault, so the window is destroyed before its vault folder is removed.
    std::unique_ptr<MainWindow> window;
    QString answer;
    QStringList captions; // "caption|proposed file name" of each save dialog
    QStringList filters;

    explicit CommandWindow(const std::function<void(VaultFixture &)> &more_notes = {})
    {
        // Extra notes are added first, before the standard ones and before the window opens.
        if (more_notes)
            more_notes(vault);
        vault.add(QStringLiteral("a.md"), "# Uno\n\ntexto");
        vault.add(QStringLiteral("b.md"), "dos");
        vault.add(QStringLiteral("Carpeta/c.md"), "tres");
        // Records a.md as the last opened note, so the window loads it first.
        ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
        window = std::make_unique<MainWindow>(vault.root(), false, MainWindow::Tray::None);
        const auto save_dialog
            = [this](QWidget *, const QString &caption, const QString &start, const QString &filter) {
                  captions << caption + QLatin1Char('|') + start.section(QLatin1Char('/'), -1);
                  filters << filter;
                  // Returns whatever answer holds when the dialog is asked, so a test can set it
                  // after construction.
                  return answer;
              };
        window->exports()->choose_save_file = save_dialog;
        window->backups()->choose_save_file = save_dialog;
    }
    bool ready()
    {
        QSignalSpy ready(window.get(), &MainWindow::ready);
        window->preload_initial_state();
        if (!ready.wait())
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    QString output(const QString &name) const { return out_dir.filePath(name); }
    bool export_and_wait(const std::function<void()> &start)
    {
        QSignalSpy done(window->exports(), &ExportController::export_done);
        start();
        // The spy exists before start() runs, so a signal emitted during start() is not missed;
        // the wait is up to 30 s.
        return done.wait(30000);
    }
    bool backup_and_wait(const std::function<void()> &start)
    {
        QSignalSpy done(window->backups(), &BackupController::backup_done);
        start();
        return done.wait(30000);
    }
    // Selects these tree items (by their text).
    void select(const QStringList &titles)
    {
        QTreeView *tree = window->sidebar()->tree_view();
        tree->expandAll();
        tree->selectionModel()->clearSelection();
        // A "*" wildcard with MatchRecursive, after expandAll, finds every item; -1 asks for all
        // matches.
        const QModelIndexList all
            = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("*"), -1,
                                   Qt::MatchWildcard | Qt::MatchRecursive);
        for (const QModelIndex &index : all) {
            // Every item whose text is listed is selected, including several that share one title.
            if (titles.contains(index.data().toString()))
                tree->selectionModel()->select(index, QItemSelectionModel::Select);
        }
    }
};
