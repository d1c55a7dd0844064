/*
 * Runs the quick switcher box. open stores the notes and recent list, places the box over its
 * parent and fills the list, and each change to the field reranks it through SwitcherRanking. The
 * list never takes focus, so the field's event filter turns arrows, Enter and Escape into moves, a
 * choice or closing.
 */
#include "switcher/quick_switcher.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

constexpr int box_width = 520;
constexpr int box_height = 360;
// Item role that holds the note id, apart from the shown text, which adds the folder.
constexpr int id_role = Qt::UserRole + 1;

} // namespace

QuickSwitcher::QuickSwitcher(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("quickSwitcher"));
    setAccessibleName(QStringLiteral("Cambiar de nota"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_field = new QLineEdit(this);
    m_field->setAccessibleName(QStringLiteral("Nombre de la nota"));
    m_field->setPlaceholderText(QStringLiteral("Ir a la nota..."));
    m_list = new QListWidget(this);
    m_list->setAccessibleName(QStringLiteral("Notas que coinciden"));
    m_list->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_field);
    layout->addWidget(m_list);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &QuickSwitcher::refresh);
    connect(m_list, &QListWidget::itemClicked, this, [this] { choose(false); });
    hide();
}

void QuickSwitcher::open(QList<SwitcherRanking::Note> notes, QStringList recent)
{
    m_notes = std::move(notes);
    m_recent = std::move(recent);
    const QWidget *area = parentWidget();
    // Centred with 10 pixels free on each side when the parent is narrow: a parent 400 wide gives
    // width 380 at x 10.
    const int width = std::min(box_width, area->width() - 20);
    setGeometry((area->width() - width) / 2, 40, width, std::min(box_height, area->height() - 60));
    // Clearing emits textChanged only when the field held text, so the explicit refresh below is
    // still needed when the field is already empty.
    m_field->clear();
    refresh();
    show();
    raise();
    m_field->setFocus(Qt::ShortcutFocusReason);
}

void QuickSwitcher::refresh()
{
    m_list->clear();
    for (const int index : SwitcherRanking::rank(m_notes, m_field->text(), m_recent, shown_notes)) {
        const SwitcherRanking::Note &note = m_notes.at(index);
        // The folder part of the id: "carpeta/sub/Nota.md" gives "carpeta/sub"; a note at the top
        // of the vault gives an empty string and shows its title alone.
        const QString folder = note.id.section(QLatin1Char('/'), 0, -2);
        auto *item
            = new QListWidgetItem(folder.isEmpty() ? note.title : note.title + QStringLiteral("   ") + folder, m_list);
        item->setData(id_role, note.id);
        item->setToolTip(note.id);
    }
    // Selecting the first row lets Enter open the best match at once; with no rows, choose finds
    // no current item and does nothing.
    m_list->setCurrentRow(m_list->count() > 0 ? 0 : -1);
}

void QuickSwitcher::choose(bool new_tab)
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    const QString id = item->data(id_role).toString();
    hide();
    Q_EMIT chosen(id, new_tab);
}

bool QuickSwitcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int step = key->key() == Qt::Key_Down ? 1 : -1;
        const int row = m_list->currentRow() + step;
        if (row >= 0 && row < m_list->count())
            m_list->setCurrentRow(row);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        choose(key->modifiers().testFlag(Qt::ControlModifier));
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    default:
        return QFrame::eventFilter(watched, event);
    }
}
