/*
 * Builds the benchmark vaults from a seeded generator: a Random wrapper makes every choice,
 * NoteWriter turns those draws into Markdown blocks, and the two public functions create the
 * folders, ask the writer for each note and write the files. One Random is shared by reference
 * between the vault loop and its NoteWriter, so each note depends on the exact order of every draw
 * before it. Moving, adding or removing any call changes every later note. The rare token's notes
 * are chosen before any note is written, and each note leaves spare room for the token.
 */
#include "vault_generator.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Separate seeds keep the flat folder's notes apart from the bench vault's sequence of draws.
constexpr std::uint32_t vault_seed = 20240611;
constexpr std::uint32_t flat_seed = 7;
// Size bounds for a bench vault note. NoteWriter::note aims for a length between them, with
// planting_room taken off the top.
constexpr std::size_t min_note_bytes = 1024;
constexpr std::size_t max_note_bytes = 8 * 1024;
// Room kept below the maximum for the rare token planted afterwards.
constexpr std::size_t planting_room = 32;

// Neither list may contain "proyecto" or "quetzalcoatl": their counts are set
// by the generator alone.
// clang-format off
const char *const spanish_words[] = {
    "el", "la", "de", "que", "y", "en", "los", "las", "para", "con", "una", "por", "del",
    "reunión", "información", "también", "está", "página", "código", "año", "niño",
    "mañana", "después", "análisis", "revisión", "diseño", "equipo", "cliente", "tarea",
    "fecha", "según", "más", "última", "versión", "próximo", "sesión", "documentación",
    "pequeño", "número", "datos", "servidor", "acción", "búsqueda", "título", "compañía",
    "presupuesto", "entrega", "objetivo", "resumen", "pendiente", "España", "señal",
    "río", "árbol", "útil", "crítico", "ejemplo", "nota", "idea", "cambio", "prueba",
};

const char *const english_words[] = {
    "the", "of", "and", "to", "a", "in", "for", "with", "on", "is", "that", "by",
    "meeting", "notes", "review", "design", "team", "client", "release", "deadline",
    "build", "server", "search", "index", "draft", "budget", "feedback", "schedule",
    "update", "issue", "plan", "data", "summary", "follow", "ideas", "research",
    "milestone", "customer", "report", "question", "answer", "weekly", "quarter",
    "risk", "owner", "status", "backlog", "sprint", "test", "deploy", "cache",
};
// clang-format on

const char *const top_folders[] = {
    "Proyectos", "Personal", "Trabajo", "Research", "Recetas", "Viajes", "Archive", "Ideas", "Clientes", "Lectura",
};
// Each top folder gets every middle folder, and each middle folder every leaf, which gives 10 + 50
// + 200 folders below the root.
const char *const middle_folders[] = {"Reuniones", "Borradores", "Drafts", "Referencias", "Tareas"};
const char *const leaf_folders[] = {"enero", "abril", "julio", "octubre"};

// At most two of these fenced blocks go into one note; the fences counter in NoteWriter::note
// enforces this.
const char *const code_snippets[] = {
    "```python\ndef calcular_total(items):\n    return sum(i.precio for i in items)\n```\n",
    "```cpp\nint main()\n{\n    std::cout << \"hola\" << std::endl;\n    return 0;\n}\n```\n",
    "```bash\nfor f in *.md; do\n    wc -c \"$f\"\ndone\n```\n",
    "```json\n{ \"nombre\": \"revisión\", \"done\": false, \"tags\": [\"equipo\", \"q3\"] }\n```\n",
};

// These forms are handed out in turn as the token's notes are met in index order, so the fifth
// such note wraps back to the first form.
const char *const rare_token_forms[] = {"Quetzalcoatl", "QUETZALCOATL", "quetzalcoatl", "QuetzalCoatl"};

// Draws from a seeded mt19937 with plain modulo rather than the std::
// distributions, whose algorithms each standard library chooses for itself.
class Random
{
public:
    explicit Random(std::uint32_t seed)
        : m_engine(seed)
    {
    }

    // This takes the raw output modulo bound. between(6, 16) is 6 + below(11), so both ends are
    // included, and chance(60) is true for 60 of the 100 values below(100) can return.
    std::size_t below(std::size_t bound) { return m_engine() % bound; }
    std::size_t between(std::size_t low, std::size_t high) { return low + below(high - low + 1); }
    bool chance(std::size_t percent) { return below(100) < percent; }

    // N is taken from the array type, so pick accepts only real arrays and not pointers.
    template <typename T, std::size_t N> const T &pick(const T (&items)[N]) { return items[below(N)]; }

private:
    std::mt19937 m_engine;
};

const char *pick_word(Random &random, bool spanish)
{
    return spanish ? random.pick(spanish_words) : random.pick(english_words);
}

// Writes one note's Markdown, one block at a time, staying within the note
// size bounds.
class NoteWriter
{
public:
    explicit NoteWriter(Random &random)
        : m_random(random)
    {
    }

    // The language is redrawn on every call, so it never carries over from the previous note.
    // with_proyecto controls only the opening phrase and the 2% chance in word().
    std::string note(const std::string &title, bool with_proyecto)
    {
        m_spanish = m_random.chance(60);
        m_with_proyecto = with_proyecto;
        std::string text = "# " + title + "\n\n";
        if (with_proyecto)
            text += m_spanish ? "Notas del proyecto. " : "Proyecto notes. ";
        text += sentence() + "\n\n";

        // The loop stops at target, or at the first block that would pass max_note_bytes -
        // planting_room, whichever comes first. This keeps room under the maximum for plant().
        const std::size_t target = m_random.between(min_note_bytes, max_note_bytes - planting_room);
        int fences = 0;
        while (text.size() < target) {
            std::string next;
            // A draw of 0-11 gives a heading (12%) and 12-29 a list (18%). A draw of 30-31 gives a
            // code block while fewer than two are in (2%). Everything else is a paragraph,
            // including 30-31 once two fences are in.
            const std::size_t kind = m_random.below(100);
            if (kind < 12) {
                next = heading();
            } else if (kind < 30) {
                next = list();
            } else if (kind < 32 && fences < 2) {
                next = m_random.pick(code_snippets);
                ++fences;
            } else {
                next = paragraph();
            }
            // Each block already ends in a newline, so this extra one adds the blank line that
            // separates Markdown blocks.
            next += '\n';
            // A block that does not fit ends the note instead of being skipped, so no more draws
            // are spent on this note.
            if (text.size() + next.size() > max_note_bytes - planting_room)
                break;
            text += next;
        }
        return text;
    }

    std::string sentence()
    {
        std::string text;
        // A sentence has between 6 and 16 words, both ends included.
        const std::size_t count = m_random.between(6, 16);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                text += ' ';
            text += word();
        }
        // Only ASCII initials are raised; "ú" and the like stay as they are.
        if (text[0] >= 'a' && text[0] <= 'z')
            text[0] = char(text[0] - 'a' + 'A');
        return text + '.';
    }

private:
    std::string word()
    {
        // The order of these checks sets the odds. "proyecto" takes 2% first, a link takes 2% of
        // what is left, and a plain word follows the note's language 85% of the time.
        if (m_with_proyecto && m_random.chance(2))
            return "proyecto";
        if (m_random.chance(2))
            return link();
        // Real notes borrow the odd word from the other language.
        const bool spanish = m_random.chance(85) ? m_spanish : !m_spanish;
        return pick_word(m_random, spanish);
    }

    std::string link()
    {
        // Half the links point to an outside page. The other half point to a relative .md path
        // named after the label under a top folder, e.g. [nota](Ideas/nota.md).
        const std::string label = pick_word(m_random, m_spanish);
        if (m_random.chance(50))
            return "[" + label + "](https://example.org/" + m_random.pick(english_words) + ")";
        return "[" + label + "](" + m_random.pick(top_folders) + "/" + label + ".md)";
    }

    std::string heading()
    {
        std::string text = m_random.chance(70) ? "## " : "### ";
        const std::size_t count = m_random.between(2, 5);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                text += ' ';
            text += word();
        }
        return text + '\n';
    }

    std::string paragraph()
    {
        std::string text;
        const std::size_t count = m_random.between(2, 6);
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                text += ' ';
            text += sentence();
        }
        return text + '\n';
    }

    std::string list()
    {
        // Style 0 gives bullets, 1 a numbered list and 2 a task list, with each box ticked or not
        // by a separate draw.
        const std::size_t style = m_random.below(3);
        std::string text;
        const std::size_t count = m_random.between(3, 7);
        for (std::size_t i = 0; i < count; ++i) {
            if (style == 0)
                text += "- ";
            else if (style == 1)
                text += std::to_string(i + 1) + ". ";
            else
                text += m_random.chance(50) ? "- [x] " : "- [ ] ";
            text += sentence() + '\n';
        }
        return text;
    }

    Random &m_random;
    bool m_spanish = true;
    bool m_with_proyecto = false;
};

// Any existing file is truncated. A short write counts as a failure, and the exception carries
// both the path and Qt's error text.
void write_file(const QString &path, const std::string &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

// mkpath also creates any missing parents, and it succeeds when the folder already exists.
void make_folder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create folder " + path.toStdString());
}

// Inserts the token before a space, so that it stands as a word of its own.
void plant(std::string &text, const std::string &token, Random &random)
{
    // This searches forward from a random offset for a space and inserts " token" just before it,
    // so the token stands between two words. If no space follows the offset, the last space in the
    // text is used.
    std::size_t at = text.find(' ', random.below(text.size()));
    if (at == std::string::npos)
        at = text.rfind(' ');
    text.insert(at, " " + token);
}

} // namespace

void generate_bench_vault(const QString &root, int note_count)
{
    // The first entry is the root itself. With it the list holds 1 + 10 + 50 + 200 = 261 folders,
    // and all of them are created before any note.
    std::vector<std::string> folders{""};
    for (const char *top : top_folders) {
        folders.push_back(std::string(top) + "/");
        for (const char *middle : middle_folders) {
            folders.push_back(std::string(top) + "/" + middle + "/");
            for (const char *leaf : leaf_folders)
                folders.push_back(std::string(top) + "/" + middle + "/" + leaf + "/");
        }
    }
    for (const std::string &folder : folders)
        make_folder(root + QLatin1Char('/') + QString::fromStdString(folder));

    Random random(vault_seed);
    // A negative count is treated as zero: the folders are still made, but no notes are written.
    const std::size_t count = std::size_t(std::max(note_count, 0));

    // A partial Fisher-Yates shuffle picks the notes that get the rare token.
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    const std::size_t planted = std::min<std::size_t>(rare_token_notes, count);
    std::vector<bool> gets_token(count, false);
    for (std::size_t i = 0; i < planted; ++i) {
        // Swapping a random entry from order[i..count-1] into slot i picks indices without
        // repeats. With count 10000 and planted 7, seven different notes are marked.
        std::swap(order[i], order[i + random.below(count - i)]);
        gets_token[order[i]] = true;
    }

    NoteWriter writer(random);
    std::size_t token_form = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const bool spanish_title = random.chance(60);
        // The number i + 1 at the end makes every title, and so every file name, unique, even when
        // two notes land in the same folder.
        const std::string title = std::string(pick_word(random, spanish_title)) + " " + pick_word(random, spanish_title)
            + " " + std::to_string(i + 1);
        // About 85% of notes are written with "proyecto" in them.
        std::string text = writer.note(title, random.chance(85));
        if (gets_token[i])
            plant(text, rare_token_forms[token_form++ % std::size(rare_token_forms)], random);
        // Each note's folder is drawn from all 261 entries, so a folder can receive many notes or
        // none.
        const std::string &folder = folders[random.below(folders.size())];
        write_file(root + QLatin1Char('/') + QString::fromStdString(folder + title + ".md"), text);
    }
}

void generate_flat_folder(const QString &folder, int note_count)
{
    make_folder(folder);
    Random random(flat_seed);
    NoteWriter writer(random);
    // note() is never called on this writer, so it keeps its defaults: sentences are mostly
    // Spanish and hold no "proyecto". Each file is just a heading and one sentence.
    for (int i = 1; i <= note_count; ++i) {
        const std::string title = "Nota " + std::to_string(i);
        write_file(folder + QLatin1Char('/') + QString::fromStdString(title + ".md"),
                   "# " + title + "\n\n" + writer.sentence() + "\n");
    }
}
