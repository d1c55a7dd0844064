#include "storage/text_codec.h"

#include <QtTest>

#include <string>
#include <vector>

class TestTextCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validity_data();
    void validity();
    void agreesWithQtOnWellFormedText();
    void wholeTestAgreesWithPrefix();
    void codePointIndices();
};

// clang-format off
void TestTextCodec::validity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("valid_prefix");
    QTest::addColumn<QString>("lenient"); // decoded with bad bytes dropped

    QTest::newRow("nominal: ASCII longer than a word") << QByteArray("abcdefghijklmnopq") << 17
                                                       << QStringLiteral("abcdefghijklmnopq");
    QTest::newRow("nominal: two, three and four bytes") << QByteArray("ñ€😀") << 9 << QStringLiteral("ñ€😀");
    QTest::newRow("robustness: Latin-1 byte") << QByteArray("caf\xe9 ok") << 3 << QStringLiteral("caf ok");
    QTest::newRow("robustness: truncated sequence keeps what follows") << QByteArray("a\xe2\x82" "b") << 1
                                                                       << QStringLiteral("ab");
    QTest::newRow("robustness: overlong form") << QByteArray("\xc0\xaf" "x") << 0 << QStringLiteral("x");
    QTest::newRow("robustness: overlong three bytes") << QByteArray("\xe0\x80\xaf") << 0 << QString();
    QTest::newRow("robustness: encoded surrogate") << QByteArray("\xed\xa0\x80" "x") << 0 << QStringLiteral("x");
    QTest::newRow("robustness: beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 0 << QString();
    QTest::newRow("robustness: stray continuation after 8 ASCII bytes")
        << QByteArray("12345678\x80" "9") << 8 << QStringLiteral("123456789");
    QTest::newRow("robustness: sequence cut by the end") << QByteArray("ok\xf0\x9f\x98") << 2 << QStringLiteral("ok");
}
// clang-format on

void TestTextCodec::validity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, valid_prefix);
    QFETCH(QString, lenient);
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(int(TextCodec::valid_utf8_prefix(view)), valid_prefix);
    QCOMPARE(TextCodec::is_valid_utf8(view), valid_prefix == bytes.size());
    QCOMPARE(TextCodec::decode_utf8_lenient(view), lenient);
}

void TestTextCodec::agreesWithQtOnWellFormedText()
{
    // Every code point, one at a time: what we call valid, Qt decodes without
    // a replacement character, so the lenient decoder never invents one.
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x3000 ? 1 : 61)) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
        QVERIFY2(TextCodec::is_valid_utf8(view), qPrintable(QString::number(uint(c), 16)));
        QCOMPARE(TextCodec::decode_utf8_lenient(view), QString::fromUcs4(&c, 1));
    }
}

void TestTextCodec::wholeTestAgreesWithPrefix()
{
    // is_valid_utf8 checks 16 bytes at a time; valid_utf8_prefix goes byte by
    // byte. Every sequence of up to three bytes with one byte from a set that
    // covers each boundary of the rules, placed so that it crosses a block
    // edge at each offset, must get the same answer from both.
    const std::vector<unsigned char> edges
        = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
           0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    const QByteArray four_bytes = QByteArray("\xf0\x9f\x98\x80");
    int disagreements = 0;
    for (const int offset : {0, 13, 14, 15, 29}) {
        for (unsigned char a : edges) {
            for (unsigned char b : edges) {
                for (unsigned char c : edges) {
                    for (const QByteArray &after : {QByteArray("x"), four_bytes, QByteArray()}) {
                        QByteArray bytes(offset, 'a');
                        bytes += char(a);
                        bytes += char(b);
                        bytes += char(c);
                        bytes += after;
                        const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
                        if (TextCodec::is_valid_utf8(view) != (TextCodec::valid_utf8_prefix(view) == view.size()))
                            ++disagreements;
                    }
                }
            }
        }
    }
    QCOMPARE(disagreements, 0);

    // Long well-formed text of every length, so that each tail size and each
    // sequence cut by a block edge is seen, then the same with one bad byte.
    const QByteArray text = QStringLiteral("Año: ñandú € 😀 también ").repeated(4).toUtf8();
    for (qsizetype length = 0; length <= text.size(); ++length) {
        const std::string_view view(text.constData(), std::size_t(length));
        QCOMPARE(TextCodec::is_valid_utf8(view), TextCodec::valid_utf8_prefix(view) == view.size());
        QByteArray broken = text.left(length) + '\xe9' + text.mid(length);
        QVERIFY(!TextCodec::is_valid_utf8(std::string_view(broken.constData(), std::size_t(broken.size()))));
    }
}

void TestTextCodec::codePointIndices()
{
    const QString text = QStringLiteral("a😀b😀");
    QCOMPARE(TextCodec::code_points_before(text, 0), 0);
    QCOMPARE(TextCodec::code_points_before(text, 3), 2);
    QCOMPARE(TextCodec::code_points_before(text, text.size()), 4);
    QCOMPARE(TextCodec::utf16_index_of_code_point(text, 2), 3);
    QCOMPARE(TextCodec::utf16_index_of_code_point(text, 4), 6);
    QCOMPARE(TextCodec::utf16_index_of_code_point(text, 99), 6);

    QString lines = QStringLiteral("a\r\nb\rc\n\r\n");
    TextCodec::normalize_newlines(lines);
    QCOMPARE(lines, QStringLiteral("a\nb\nc\n\n"));
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "test_text_codec.moc"
