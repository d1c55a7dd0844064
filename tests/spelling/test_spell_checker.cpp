/*
 * Tests the Hunspell-backed SpellChecker and the SpellingService that queues words for it. Most
 * tests use the Spanish dictionary that initTestCase finds once. A QSKIP there skips the whole
 * case, including the tests that build their own dictionary files. Data rows cover single words,
 * suggestions, a personal word file that a new checker reads back, a hand-written ISO-8859-1
 * dictionary, and which dictionary files the search picks. The service tests push words with
 * request, wait for words_checked or for the queue to drain, then read answer; a word never asked,
 * or asked while the service is off or has no dictionary, stays Unknown.
 */
#include "spelling/spell_checker.h"
#include "spelling/spelling_service.h"

#include <QtTest>

namespace {

// Writes the whole array or fails the running test. QVERIFY and QCOMPARE return only from this
// helper, so the caller goes on after a failure.
void write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestSpellChecker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void spanishWords_data();
    void spanishWords();
    void suggestsTheAccentedWord();
    void personalWordsSurviveARestart();
    void latin1Dictionary_data();
    void latin1Dictionary();
    void findsTheDictionary_data();
    void findsTheDictionary();
    void withoutDictionaryNothingIsMisspelt();
    void serviceAnswersQueuedWords();
    void serviceOffAnswersNothing();

private:
    // Base path without extension, as find_dictionary returns it: the .aff and .dic files share
    // it, as the findsTheDictionary rows show.
    QString m_dictionary;
};

void TestSpellChecker::initTestCase()
{
    // With no folders given, find_dictionary searches its own default places; an empty path means
    // no Spanish dictionary was found.
    m_dictionary = SpellChecker::find_dictionary();
    if (m_dictionary.isEmpty())
        QSKIP("hunspell-es is not installed (scripts/install-deps.sh installs it)");
}

void TestSpellChecker::spanishWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");

    QTest::newRow("nominal: canción") << "canción" << true;
    QTest::newRow("nominal: niño") << "niño" << true;
    QTest::newRow("nominal: está") << "está" << true;
    QTest::newRow("nominal: capitalised Jardín") << "Jardín" << true;
    QTest::newRow("nominal: ñandú") << "ñandú" << true;
    QTest::newRow("nominal: plural casas") << "casas" << true;
    QTest::newRow("nominal: missing accent") << "cancion" << false;
    QTest::newRow("nominal: doubled letter") << "casaa" << false;
    QTest::newRow("nominal: garbage") << "qwertyx" << false;
    // A character no dictionary can hold must make the word count as misspelt.
    QTest::newRow("robustness: character outside any dictionary") << "caña😀" << false;
}

void TestSpellChecker::spanishWords()
{
    QFETCH(QString, word);
    QFETCH(bool, correct);
    // An empty personal path means no personal word file is read or written.
    SpellChecker checker(m_dictionary, QString());
    QVERIFY(checker.is_loaded());
    QCOMPARE(checker.spell(word), correct);
}

void TestSpellChecker::suggestsTheAccentedWord()
{
    SpellChecker checker(m_dictionary, QString());
    const QStringList suggestions = checker.suggest(QStringLiteral("cancion"));
    QVERIFY2(suggestions.contains(QStringLiteral("canción")), qPrintable(suggestions.join(QLatin1Char(','))));
    // Without a limit, at most five suggestions come back; the second argument caps the count,
    // here to one.
    QVERIFY(suggestions.size() <= 5);
    QVERIFY(checker.suggest(QStringLiteral("cancion"), 1).size() <= 1);
}

void TestSpellChecker::personalWordsSurviveARestart()
{
    QTemporaryDir folder;
    // The "datos" folder does not exist yet, so add_word has to create it for the file to be there
    // afterwards.
    const QString path = folder.filePath(QStringLiteral("datos/diccionario_personal.txt"));
    {
        SpellChecker checker(m_dictionary, path);
        QVERIFY(!checker.spell(QStringLiteral("Nodrañú")));
        QString error;
        QVERIFY(checker.add_word(QStringLiteral("Nodrañú"), error));
        QVERIFY(checker.add_word(QStringLiteral("zarandajox"), error));
        // Adding a word a second time still succeeds, but the file below must hold it only once.
        QVERIFY(checker.add_word(QStringLiteral("Nodrañú"), error));
        QVERIFY(checker.spell(QStringLiteral("Nodrañú")));
    }
    // Read after the first checker is gone: UTF-8, one word per line, each ending in a newline, in
    // the order they were first added.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QStringLiteral("Nodrañú\nzarandajox\n").toUtf8());

    // A fresh checker on the same path must load the saved words.
    SpellChecker restarted(m_dictionary, path);
    QVERIFY(restarted.spell(QStringLiteral("Nodrañú")));
    QVERIFY(restarted.spell(QStringLiteral("zarandajox")));
    // Personal words must not make unrelated words correct.
    QVERIFY(!restarted.spell(QStringLiteral("qwertyx")));
}

void TestSpellChecker::latin1Dictionary_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");

    QTest::newRow("nominal: accented word") << "canción" << true;
    QTest::newRow("nominal: ñ") << "niño" << true;
    QTest::newRow("nominal: without its accent") << "cancion" << false;
    // This row's word has a letter with no ISO-8859-1 code, so it cannot reach Hunspell in that
    // encoding and must be reported misspelt.
    QTest::newRow("robustness: character past Latin-1") << "canciœn" << false;
}

// Older dictionaries are ISO-8859-1: words must reach Hunspell in it.
void TestSpellChecker::latin1Dictionary()
{
    QFETCH(QString, word);
    QFETCH(bool, correct);
    QTemporaryDir folder;
    // The .aff declares the encoding and the TRY letters used to build suggestions. The .dic below
    // starts with its word count, 2, and is encoded to Latin-1 to match.
    write_bytes(folder.filePath(QStringLiteral("es_XX.aff")), "SET ISO8859-1\nTRY aeiouñáéíóú\n");
    write_bytes(folder.filePath(QStringLiteral("es_XX.dic")), QStringLiteral("2\ncanción\nniño\n").toLatin1());
    SpellChecker checker(folder.filePath(QStringLiteral("es_XX")), QString());
    QVERIFY(checker.is_loaded());
    QCOMPARE(checker.spell(word), correct);
    // Only the unaccented row checks suggestions: the first one must be the accented word, decoded
    // back from Latin-1.
    if (!correct && word == QLatin1String("cancion"))
        QCOMPARE(checker.suggest(word).value(0), QStringLiteral("canción"));
}

void TestSpellChecker::findsTheDictionary_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");

    // es_ES wins whatever its position in the folder, any other es_ dictionary comes next, and
    // non-Spanish ones never count.
    QTest::newRow("nominal: es_ES before the others") << QStringList{"es_AR", "es_ES", "es_MX"} << "es_ES";
    QTest::newRow("nominal: any other Spanish") << QStringList{"es_MX", "fr_FR"} << "es_MX";
    QTest::newRow("robustness: no Spanish") << QStringList{"fr_FR", "en_US"} << "";
    QTest::newRow("robustness: a .dic without its .aff") << QStringList{"es_ES.dic"} << "";
}

void TestSpellChecker::findsTheDictionary()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    for (const QString &name : files) {
        // A name with a dot is written as that single file, so a .dic can stand without its .aff;
        // a bare name gets both files.
        if (name.contains(QLatin1Char('.'))) {
            write_bytes(folder.filePath(name), "x");
            continue;
        }
        write_bytes(folder.filePath(name + QStringLiteral(".aff")), "SET UTF-8\n");
        write_bytes(folder.filePath(name + QStringLiteral(".dic")), "0\n");
    }
    // The search is limited to the temporary folder. The expected value is the base path, or a
    // null QString when nothing qualifies.
    const QString found = SpellChecker::find_dictionary({folder.path()});
    QCOMPARE(found, expected.isEmpty() ? QString() : folder.filePath(expected));
}

void TestSpellChecker::withoutDictionaryNothingIsMisspelt()
{
    QTemporaryDir folder;
    // The folder is empty, so nothing loads.
    SpellChecker checker(folder.filePath(QStringLiteral("es_ES")), QString());
    QVERIFY(!checker.is_loaded());
    // A checker with no dictionary accepts every word and suggests nothing, so nothing gets
    // underlined.
    QVERIFY(checker.spell(QStringLiteral("qwertyx")));
    QVERIFY(checker.suggest(QStringLiteral("qwertyx")).isEmpty());

    // Asked to be enabled, but with no dictionary path the service is unavailable and stays
    // disabled.
    SpellingService service(QString(), folder.filePath(QStringLiteral("p.txt")), true);
    QVERIFY(!service.available());
    QVERIFY(!service.enabled());
    service.request(QStringLiteral("qwertyx"), true);
    // Gives any queued work a chance to run; the service must still not be ready and must know
    // nothing.
    QCoreApplication::processEvents();
    QVERIFY(!service.is_ready());
    QCOMPARE(service.answer(QStringLiteral("qwertyx")), SpellingService::Answer::Unknown);
}

void TestSpellChecker::serviceAnswersQueuedWords()
{
    QTemporaryDir folder;
    // The service checks words asynchronously. The wait below polls for up to 30 seconds until the
    // queue is empty and the service is ready.
    SpellingService service(m_dictionary, folder.filePath(QStringLiteral("p.txt")), true);
    QSignalSpy checked(&service, &SpellingService::words_checked);
    service.request(QStringLiteral("canción"), false);
    service.request(QStringLiteral("casaa"), true);
    QTRY_VERIFY_WITH_TIMEOUT(!service.has_queued() && service.is_ready(), 30000);
    QVERIFY(!checked.isEmpty());
    QCOMPARE(service.answer(QStringLiteral("canción")), SpellingService::Answer::Correct);
    QCOMPARE(service.answer(QStringLiteral("casaa")), SpellingService::Answer::Misspelt);
    // A text that was never requested stays Unknown.
    QCOMPARE(service.answer(QStringLiteral("nunca pedida")), SpellingService::Answer::Unknown);

    // An ignored word must read as correct at once.
    service.ignore(QStringLiteral("casaa"));
    QCOMPARE(service.answer(QStringLiteral("casaa")), SpellingService::Answer::Correct);
    // Ignoring is for this session only: nothing is written.
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("p.txt"))));
}

void TestSpellChecker::serviceOffAnswersNothing()
{
    QTemporaryDir folder;
    // With false as the third argument, the dictionary is available but the service starts
    // disabled.
    SpellingService service(m_dictionary, folder.filePath(QStringLiteral("p.txt")), false);
    QVERIFY(service.available());
    QVERIFY(!service.enabled());
    service.request(QStringLiteral("casaa"), true);
    QCoreApplication::processEvents();
    QCOMPARE(service.answer(QStringLiteral("casaa")), SpellingService::Answer::Unknown);
    // The spy is created before enabling so the signal cannot be missed. The Misspelt answer
    // afterwards shows that the request made while off was kept and checked once enabled.
    QSignalSpy checked(&service, &SpellingService::words_checked);
    service.set_enabled(true);
    QVERIFY(checked.wait(30000));
    QCOMPARE(service.answer(QStringLiteral("casaa")), SpellingService::Answer::Misspelt);
}

QTEST_GUILESS_MAIN(TestSpellChecker)
#include "test_spell_checker.moc"
