#include "editor/note_layout.h"
#include "editor/table_objects.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

#include <memory>

namespace {

constexpr qreal width = 320;

// A document laid out by NoteLayout, as the editor sets it up; by default
// the whole document is in view.
std::unique_ptr<QTextDocument> our_document(const QString &text, qreal view_height = 1e7)
{
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    auto *layout = new NoteLayout(document.get());
    layout->set_view_height(view_height);
    document->setDocumentLayout(layout);
    document->setTextWidth(width);
    document->setPlainText(text);
    return document;
}

NoteLayout *layout_of(const QTextDocument &document)
{
    return qobject_cast<NoteLayout *>(document.documentLayout());
}

QString wrapped_text(int paragraphs)
{
    QString text;
    for (int i = 0; i < paragraphs; ++i) {
        text += QStringLiteral("# Encabezado %1\n\n").arg(i);
        text += QStringLiteral("Un párrafo con palabras que no caben en una línea de la columna, %1 veces.\n")
                    .arg(i)
                    .repeated(1 + i % 3);
        text += QLatin1Char('\n');
    }
    return text;
}

// Headings twice as big, as the highlighter shows them.
void enlarge_headings(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!block.text().startsWith(QLatin1Char('#')))
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat big;
        big.setFontPointSize(document.defaultFont().pointSizeF() * 2);
        cursor.mergeCharFormat(big);
    }
}

// Every block where Qt's own layout puts it: same top, same height.
void compare_with_qt(const QTextDocument &ours)
{
    std::unique_ptr<QTextDocument> theirs(ours.clone());
    theirs->setDocumentMargin(0);
    theirs->setTextWidth(width);
    layout_of(ours)->complete();
    for (QTextBlock mine = ours.begin(), other = theirs->begin(); mine.isValid();
         mine = mine.next(), other = other.next()) {
        const QRectF a = ours.documentLayout()->blockBoundingRect(mine);
        const QRectF b = theirs->documentLayout()->blockBoundingRect(other);
        QVERIFY2(qAbs(a.top() - b.top()) < 0.5 && qAbs(a.height() - b.height()) < 0.5,
                 qPrintable(QStringLiteral("block %1 «%2»: %3+%4, Qt %5+%6")
                                .arg(mine.blockNumber())
                                .arg(mine.text().left(20))
                                .arg(a.top())
                                .arg(a.height())
                                .arg(b.top())
                                .arg(b.height())));
    }
    QCOMPARE(ours.documentLayout()->documentSize().height(), theirs->documentLayout()->documentSize().height());
}

int laid_out_blocks(const QTextDocument &document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        count += block.layout()->lineCount() > 0 ? 1 : 0;
    return count;
}

void paint(QTextDocument &document, const QRectF &clip)
{
    QImage image(int(width), int(clip.height()) + 1, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.translate(0, -clip.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    document.documentLayout()->draw(&painter, context);
}

} // namespace

class TestNoteLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placesLinesAsQtDoes();
    void editsKeepEveryPlace();
    void findsPositionsItDrew();
    void tables();
    void laysOutWhatIsLookedAtFirst();
    void viewStaysOnItsText();
};

void TestNoteLayout::placesLinesAsQtDoes()
{
    auto document = our_document(wrapped_text(30));
    enlarge_headings(*document);
    compare_with_qt(*document);
}

void TestNoteLayout::editsKeepEveryPlace()
{
    // Random edits (lines added and removed, words typed, formats changed)
    // against Qt's layout of the same document after each: the index of
    // heights follows every change.
    auto document = our_document(wrapped_text(12));
    QRandomGenerator random(7);
    for (int round = 0; round < 60; ++round) {
        QTextCursor cursor(document.get());
        const int length = document->characterCount() - 1;
        cursor.setPosition(int(random.bounded(length + 1)));
        switch (random.bounded(5)) {
        case 0:
            cursor.insertText(QStringLiteral("nueva línea\ncon otra más larga que una columna de texto estrecha\n"));
            break;
        case 1:
            cursor.setPosition(std::min(length, cursor.position() + int(random.bounded(200))), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            break;
        case 2:
            cursor.insertText(QStringLiteral("palabras "));
            break;
        case 3: {
            // Several lines re-styled at once, as the highlighter does.
            cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 1 + int(random.bounded(6)));
            QTextCharFormat big;
            big.setFontPointSize(8 + random.bounded(20));
            cursor.mergeCharFormat(big);
            break;
        }
        default: {
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat big;
            big.setFontPointSize(20 + random.bounded(10));
            cursor.mergeCharFormat(big);
        }
        }
        // Only what was drawn and what changed is laid out before the check.
        paint(*document, QRectF(0, 0, width, 300));
        compare_with_qt(*document);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after round %1").arg(round)));
    }
}

void TestNoteLayout::findsPositionsItDrew()
{
    // A click on a character's place finds that character again.
    auto document = our_document(wrapped_text(6));
    const QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (int position = 0; position < document->characterCount() - 1; position += 7) {
        const QTextBlock block = document->findBlock(position);
        const QRectF rect = layout->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
        const QPointF point(rect.left() + line.cursorToX(position - block.position()) + 0.5,
                            rect.top() + line.y() + line.height() / 2);
        QCOMPARE(layout->hitTest(point, Qt::FuzzyHit), position);
    }
    QCOMPARE(layout->hitTest(QPointF(5, -100), Qt::FuzzyHit), 0);
    QCOMPARE(layout->hitTest(QPointF(width + 100, 1e6), Qt::FuzzyHit), document->characterCount() - 1);
    QCOMPARE(layout->hitTest(QPointF(width - 1, 1e6), Qt::ExactHit), -1);
}

void TestNoteLayout::tables()
{
    auto document = our_document(
        QStringLiteral("Antes\n\n| Nombre | Cantidad | Nota |\n|---|---|---|\n"
                       "| Manzanas | 3 | Una nota larga que no cabe en su columna y baja a otra línea |\n"
                       "| Peras | 12 | corta |\n\nDespués"));
    TableObjects::render_tables(document.get());
    const QAbstractTextDocumentLayout *layout = document->documentLayout();
    QTextTable *table
        = QTextCursor(document->findBlock(document->toPlainText().indexOf(QLatin1String("Manzanas")))).currentTable();
    QVERIFY(table);
    const QRectF frame = layout->frameBoundingRect(table);
    QVERIFY(frame.width() <= width + 0.5);
    qreal previous_row_top = -1;
    for (int row = 0; row < table->rows(); ++row) {
        qreal row_top = -1;
        qreal right = frame.left();
        for (int column = 0; column < table->columns(); ++column) {
            const QTextBlock block = table->cellAt(row, column).firstCursorPosition().block();
            const QRectF rect = layout->blockBoundingRect(block);
            QVERIFY(frame.contains(rect));
            QVERIFY2(rect.left() >= right, "columns never overlap");
            right = rect.right();
            if (row_top < 0)
                row_top = rect.top();
            QCOMPARE(rect.top(), row_top); // a row's cells start together
            // Short words are never broken: each fits its column.
            if (!block.text().contains(QLatin1Char(' ')))
                QCOMPARE(block.layout()->lineCount(), 1);
            // A click in the cell finds the cell.
            const int hit = layout->hitTest(rect.center(), Qt::FuzzyHit);
            QCOMPARE(table->cellAt(hit).row(), row);
            QCOMPARE(table->cellAt(hit).column(), column);
        }
        QVERIFY(row_top > previous_row_top);
        previous_row_top = row_top;
    }
    // The lines around the table are neither under it nor apart from it.
    const QTextBlock before = document->begin().next();
    const QTextBlock after = document->lastBlock();
    QVERIFY(qAbs(layout->blockBoundingRect(before).bottom() - frame.top()) < 0.5);
    QVERIFY(layout->blockBoundingRect(after).top() >= frame.bottom());
    QVERIFY(layout->blockBoundingRect(after).top() - frame.bottom() < 2 * after.layout()->lineAt(0).height() + 0.5);
}

void TestNoteLayout::laysOutWhatIsLookedAtFirst()
{
    // A long new text: a screen's worth is laid out when drawn, the rest by
    // slices while the event loop runs, and then the note is as tall as
    // Qt's layout makes it.
    auto document = our_document(wrapped_text(3000), 600);
    NoteLayout *layout = layout_of(*document);
    QVERIFY(!layout->is_complete());
    paint(*document, QRectF(0, 0, width, 600));
    QVERIFY2(laid_out_blocks(*document) < 100, qPrintable(QString::number(laid_out_blocks(*document))));
    QTRY_VERIFY_WITH_TIMEOUT(layout->is_complete(), 30000);
    QCOMPARE(laid_out_blocks(*document), document->blockCount());
    compare_with_qt(*document);
}

void TestNoteLayout::viewStaysOnItsText()
{
    // Blocks above the view settle at a new width: the layout says where
    // the text that was at the view's top went.
    auto document = our_document(wrapped_text(400));
    NoteLayout *layout = layout_of(*document);
    layout->complete();
    const QTextBlock anchor = document->findBlockByNumber(900);
    const qreal offset = 3;
    layout->set_view_top(layout->blockBoundingRect(anchor).top() + offset);
    QSignalSpy moved(layout, &NoteLayout::view_top_moved);
    document->setTextWidth(width / 2);
    paint(*document, QRectF(0, layout->blockBoundingRect(anchor).top(), width, 600));
    layout->complete();
    QVERIFY(!moved.isEmpty());
    QCOMPARE(moved.last().at(0).toReal(), layout->blockBoundingRect(anchor).top() + offset);

    // Lines added and removed above it: the view goes with its text (it is
    // told once the text is half a pixel or more away).
    const auto view_on_anchor
        = [&] { return qAbs(moved.last().at(0).toReal() - (layout->blockBoundingRect(anchor).top() + offset)) < 0.5; };
    QTextCursor above(document->findBlockByNumber(10));
    above.insertText(QStringLiteral("una\ndos\ntres\n"));
    QVERIFY(view_on_anchor());
    above.setPosition(document->findBlockByNumber(20).position(), QTextCursor::KeepAnchor);
    above.removeSelectedText();
    QVERIFY(view_on_anchor());
}

QTEST_MAIN(TestNoteLayout)
#include "test_note_layout.moc"
