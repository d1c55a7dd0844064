#pragma once

#include <QLabel>

class QAbstractScrollArea;

// The centred line a pane shows over its editor while it has no note,
// saying how to get one (the editor is read-only then: typing goes
// nowhere). It covers the editor's viewport and lets clicks through.
class EmptyPaneHint : public QLabel
{
    Q_OBJECT

public:
    static QString hint_text() { return QStringLiteral("Crea una nota con Ctrl+N o desde el árbol"); }

    explicit EmptyPaneHint(QAbstractScrollArea &editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
