#pragma once

#include "storage/file_manager.h"

#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QLineEdit;
class QModelIndex;
class QAbstractItemModel;
class QStandardItemModel;
class QTimer;
class QTreeView;

// The search box of the title bar and the results list it puts in the
// sidebar's view in place of the tree. The vault is searched on a worker
// thread, 300 ms after the last change of the text: typing never waits for
// a walk, and only the newest search's results are shown.
class SearchManager : public QObject
{
    Q_OBJECT

public:
    using SelectionCallback = std::function<void(const QModelIndex &current, const QModelIndex &previous)>;
    static constexpr int debounce_ms = 300;

    // `tree_view` shows `tree_model` but while results are on screen.
    SearchManager(std::shared_ptr<FileManager> fm, QTreeView *tree_view, QAbstractItemModel *tree_model,
                  SelectionCallback selection_callback = {}, QObject *parent = nullptr);
    ~SearchManager() override;

    QLineEdit *get_widget() const { return m_search_bar.data(); }
    // The next search runs in this vault.
    void set_file_manager(std::shared_ptr<FileManager> fm);
    void update_theme(const QString &theme, const QString &global_bg = QString(),
                      const QString &text_color = QString());

    void on_search_text_changed(const QString &text);
    void execute_pending_search();
    void perform_smart_search(const QString &text);
    void restore_tree_view();
    // The (note id, title, snippet) of each hit, as the store finds them.
    static QList<SearchHit> search_files(const FileManager &fm, const QString &query);

    bool showing_results() const;

Q_SIGNALS:
    // A search for `query` (trimmed, lower case) started on a worker thread.
    void search_started(const QString &query);
    // The results of the newest search are on screen.
    void results_shown(int hits);
    // A result was chosen: its note opens, where `query` is to be marked.
    void result_chosen(const QString &note_id, const QString &query);

private:
    void show_results(quint64 search, const QList<SearchHit> &hits);
    void attach_selection_callback();

    std::shared_ptr<FileManager> m_fm;
    QPointer<QTreeView> m_tree_view;
    QPointer<QAbstractItemModel> m_tree_model;
    SelectionCallback m_selection_callback;
    QTimer *m_search_timer = nullptr;
    QPointer<QLineEdit> m_search_bar; // adopted, and maybe deleted, by the title bar
    QStandardItemModel *m_results = nullptr;
    quint64 m_search = 0; // the newest search started
    QString m_query; // its text
    int m_tree_drag_mode = 0;
};
